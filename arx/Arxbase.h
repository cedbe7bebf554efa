#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The foundation library's non-visual utility functions.
namespace arx {

// The running executable's directory, ending with a path separator.
QString GetAppPath();

// The directory data files are kept in: GetAppPath() when the program may
// write there, else the user's configuration directory for this program.
QString GetDataPath();

// Size in bytes of the file, -1 when nothing matches. Wildcards ('*', '?')
// in the file part take the first match in name order. The file is not opened.
qint64 GetFileSize(const QString& FileName);

// Whether the host of the address answers: a TCP connection to its port (80
// for http, 443 for https, or the one the address names) within 5 s. An
// address without a scheme is taken as http; other schemes give false.
// When the environment names a proxy for the address, the proxy is what
// must answer, as the HTTP client goes through it too. Neither throws. The
// two names are the library's two ways of asking.
bool CheckInternetConnection(const QString& Url);
bool CheckNetPass(const QString& Url);

// Whether an address that came from the network may be handed to the
// desktop's "open" action: a well-formed http or https address with a host.
// Anything else (a local file, a script, a command) is never opened.
bool IsWebAddress(const QString& Url);

// Hexadecimal and URL encodings of bytes. Digits are upper case, high
// nibble first; a zero separator means none.
QString CharToHex(char C);
QByteArray StrToHex(const QByteArray& S, char Separator);
// Over the bytes of the UTF-16 units in memory order, low byte first.
QString StrToHex(const QString& S, char16_t Separator);
// Throws the integer 0 when either character is not a hex digit.
char HexCharToChar(char High, char Low);
// Every byte, letters and digits too, as '%' and two hex digits. The caller
// picks the bytes (a search text is converted to code page 936 first).
QByteArray UrlEncode(const QByteArray& S);

} // namespace arx
