#pragma once
// Names and paths on disk in the windows: their bytes are kept as they are, and a byte that is no
// UTF-8 (a Latin-1 directory) is shown as "?".

#include <QByteArray>
#include <QString>

#include <string>

#include "platform/runtime/Text.h"

/// A name or path as shown.
inline QString ShownPathText(const std::string& path)
{
    return QString::fromStdString(ReplaceInvalidUtf8(path));
}

inline QByteArray PathBytes(const std::string& path)
{
    return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

inline std::string PathFromBytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
