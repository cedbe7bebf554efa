#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/DateTime.h"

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

// A debug log, "debug_log.txt" in GetDataPath(), in code page 936, that
// only grows: each call appends one record (an empty line, then the lines
// "time: ", "from: " and "message: "). Several processes may append at once
// and none empties the file. A log that cannot be written is not reported.
void WriteLog(const QString& From, const QString& Message);

// Every occurrence of Old, left to right, without overlaps and without
// searching the inserted text again; case-sensitive. An empty Old changes
// nothing.
QString Replace(const QString& S, const QString& Old, const QString& New);
// Wrap + S + Wrap, as in quoting a word.
QString AppendStr(const QString& S, const QString& Wrap);

// Clears List and fills it with the items of Text by the string list's
// delimited-text rules: a double quote at an item's start groups it up to
// the closing quote (two quotes inside stand for one), a delimiter ends an
// item, and a delimiter at the very end adds an empty item. Unless
// StrictDelimiter, blanks (up to U+0020) around items are skipped and also
// separate items.
void GetDelimiterText(QStringList* List, const QString& Text, QChar Delimiter, bool StrictDelimiter = false);
// The items joined by Delimiter, with no quoting.
QString SetDelimiterText(QStringList* List, QChar Delimiter);

int BoolToInt(bool B);
// The characters '1' and '0', as flags are kept in settings strings.
bool CharToBool(char C);
char BoolToChar(bool B);
// A base-2 numeral, most significant digit first; "" is 0 and beyond 32
// digits the high bits are lost. Throws the int -1 at any other character.
int BitToInt(const QString& Bits);
// Exactly one bit set (so INT_MIN too, and never 0).
bool Is2N(int N);

// SQL statement texts, each ending with ';'. Names and values go in as they
// are: nothing is quoted or escaped, so they must come from the program,
// never from the user. A list that is empty (or Values shorter than Fields
// in an update) throws std::out_of_range. A null list counts as empty.
QString SqlMakeValues(QStringList* List);
QString SqlMakeInsert(const QString& Table, QStringList* Fields, QStringList* Values);
QString SqlMakeSelect(const QString& Table, QStringList* Fields, const QString& Where, const QString& OrderBy);
QString SqlMakeUpdate(const QString& Table, QStringList* Fields, QStringList* Values, const QString& Where);
QString SqlMakeDelete(const QString& Table, const QString& Where);

// Creates or replaces FileName with an XML declaration naming Encoding and
// an empty Root element, three CR LF lines in code page 936. Throws
// std::runtime_error naming the file when it cannot be written.
void CreateXmlFile(const QString& FileName, const QString& Root, const QString& Encoding);

// Days in the month of Date (Gregorian leap years).
int MonthDays(const TDateTime& Date);
// Time moved by the amounts; negative ones go back.
TDateTime PlusTime(const TDateTime& Time, int Hours, int Minutes, int Seconds);

// Entry attributes for GetFileList, with the desktop search's meaning.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;  // names starting with '.'
constexpr int faSysFile = 0x04; // fifos, sockets, devices
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// Appends to List, without clearing it, the path part of Mask followed by
// the name of every entry of that folder that matches the file part of Mask
// ('*' and '?', case-insensitive; "*.*" is every name), in the folder's own
// order. Ordinary files always qualify; hidden entries only with faHidden,
// folders (with "." and "..") only with faDirectory, other special files
// only with faSysFile. Not recursive.
void GetFileList(QStringList* List, const QString& Mask, int Attributes);

// Reads up to Size bytes of FileName (the whole file when Size is negative)
// into a new array in Buffer and returns the number of bytes read; the
// array is not terminated. A missing file gives 0 and leaves Buffer alone.
// Otherwise Buffer always receives a new array, even when the result is -1
// (the file is not a regular file, cannot be read, or is too big for an
// int), so start with Buffer null and delete[] it in every case.
int LoadFileToBuf(QString FileName, char*& Buffer, int Size);

// Whether the daily popup is due: true at the first call of a calendar day.
// Remembers the day in "<data path><program file name>_ad.cfg"; a marker
// that cannot be read or written throws std::runtime_error naming it.
bool PopupAdForm();

// Millimetres times dots per inch, in either order, gives pixels.
double MmToPixel(double A, double B);
double PixelToMm(double Dpi, double Pixels);

// Loads the library DllName and calls its DllRegisterServer (Register) or
// DllUnregisterServer. True when the entry was found and called, whatever
// it returned; false when the library does not load or lacks the entry.
bool RegComServer(const QString& DllName, bool Register);

// The lowest process id whose executable file name (without folder) is
// exactly ExeName; 0 when no running process has it.
quint32 GetProcessID(const QString& ExeName);

// Flags for Shutdown. Without a flag, the caller's session is logged off.
// ShutdownForce asks without letting anyone interject: the login manager is
// told not to ask the user to authenticate, and refuses when it would have
// to.
constexpr unsigned ShutdownLogOff = 0;
constexpr unsigned ShutdownPowerOff = 1;
constexpr unsigned ShutdownReboot = 2;
constexpr unsigned ShutdownForce = 4;
// Asks the login manager (systemd-logind on the system bus) to log off,
// power off or reboot; power-off wins over reboot. True only when it
// accepted; false when the bus or the manager is not there or refused.
bool Shutdown(unsigned Flags);

// The program Name starts with the user's desktop session (an autostart
// entry "<Name>.desktop" running the command line Value) when Run is true;
// otherwise the entry is removed. Names that are no plain file name are
// ignored, as are entries that cannot be written.
void SetOnBootRun(QString Name, QString Value, bool Run);
// Whether the entry for Name exists and runs exactly Value (case-sensitive).
bool GetOnBootRun(QString Name, QString Value);

} // namespace arx
