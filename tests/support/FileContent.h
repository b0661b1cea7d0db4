#pragma once

// A file's bytes read or written whole, and the user a test hands what must belong to
// someone else: what the tests of saving and loading keep checking.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

#include <sys/types.h>

inline constexpr uid_t Nobody = 65534;

// Empty when the file cannot be read.
inline QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray ContentOf(const std::string& path)
{
    return ContentOf(QString::fromStdString(path));
}

inline bool WriteContent(const std::string& path, const QByteArray& content)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
