/*
 * Feeds a file to the MD5 hash from the open device, without first loading it whole into a byte
 * array.
 */
#include "utils/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray FileDigest::md5Hex(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    // An empty file still gives 32 hex digits, so an empty result means failure.
    return hash.result().toHex();
}
