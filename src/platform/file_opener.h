#pragma once

#include <QString>

// Opens a file with the program the desktop associates with it.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    static FileOpener &instance();
    // Replaces the process-wide opener (tests); nullptr restores the desktop's.
    static void setInstance(FileOpener *opener);

    // False with the reason when no program took the file.
    virtual bool open(const QString &path, QString *error);
};
