/*
 * Hands local files to the desktop through a replaceable process-wide opener.
 */
#include "platform/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
FileOpener *g_opener = nullptr;
}

FileOpener &FileOpener::instance()
{
    static FileOpener opener;
    return g_opener ? *g_opener : opener;
}

void FileOpener::setInstance(FileOpener *opener)
{
    // Only the pointer is kept, so the opener must outlive its use here.
    g_opener = opener;
}

bool FileOpener::open(const QString &path, QString *error)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    if (error)
        *error = QStringLiteral("系统没有可以打开该文件的程序");
    return false;
}
