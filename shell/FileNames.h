#pragma once

#include <string>
#include <string_view>

class QString;
class QUrl;

// File names between the file system, where a name is any bytes, and Qt, where it is text. Qt
// decodes names as UTF-8 and puts U+FFFD for a byte it cannot decode, so a name that is not valid
// UTF-8 does not come back from a QString as the file it was: the editor keeps names as bytes and
// turns what Qt gives back into the bytes of the entry it stands for.
namespace FileNames {

bool IsValidUtf8(std::string_view bytes);
// The local file a URL names, as QUrl::toLocalFile gives it ("//HOST/PATH" with a host) but with
// its percent escapes decoded as bytes; empty when the URL names no local file.
std::string LocalFilePath(const QUrl& url);
// The path chosen in a Qt file dialog, which shows the file system's names decoded: each part of
// it that names no entry as it stands is matched with the one entry of its folder that shows as
// that part. Parts with no such entry (a new file's name) stay as they are.
std::string OnDisk(const QString& chosen);

} // namespace FileNames
