#include <QtGlobal>
#include <cerrno>
#include <iconv.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <mutex>

#include "platform/XmlTree.h"

namespace platform::xml {
namespace {

// One conversion direction, opened once per thread: libxml2 gives codec
// functions no context, and each call must start from the initial state.
class IconvPipe {
public:
    IconvPipe(const char* to, const char* from)
        : FHandle(iconv_open(to, from))
    {
    }
    ~IconvPipe()
    {
        if (valid()) {
            iconv_close(FHandle);
        }
    }
    IconvPipe(const IconvPipe&) = delete;
    IconvPipe& operator=(const IconvPipe&) = delete;

    bool valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // libxml2's codec contract: counts in, counts consumed and produced out;
    // 0 done, -1 output full, -2 a sequence the target cannot take (the
    // caller writes a character reference for it), -3 input cut mid-sequence.
    int convert(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
    {
        if (!valid()) {
            *outLength = 0;
            *inLength = 0;
            return -2;
        }
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char* inCursor = const_cast<char*>(reinterpret_cast<const char*>(in));
        size_t inLeft = static_cast<size_t>(*inLength);
        char* outCursor = reinterpret_cast<char*>(out);
        size_t outLeft = static_cast<size_t>(*outLength);
        const size_t result = iconv(FHandle, &inCursor, &inLeft, &outCursor, &outLeft);
        const int failure = errno;
        *inLength -= static_cast<int>(inLeft);
        *outLength -= static_cast<int>(outLeft);
        if (result != static_cast<size_t>(-1) && inLeft == 0) {
            return 0;
        }
        if (failure == EILSEQ) {
            return -2;
        }
        return failure == E2BIG ? -1 : -3;
    }

private:
    iconv_t FHandle;
};

// Files that declare GB2312 were written on systems whose "GB2312" is code
// page 936, so they may hold any GBK character: read them with the
// superset. Write strict GB2312, so any reader can take the file, and leave
// the rest to character references.
int gb2312Read(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    thread_local IconvPipe pipe("UTF-8", "GB18030");
    return pipe.convert(out, outLength, in, inLength);
}

int gb2312Write(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    thread_local IconvPipe pipe("GB2312", "UTF-8");
    return pipe.convert(out, outLength, in, inLength);
}

bool allowedInXml(char32_t c)
{
    if (c < 0x20) {
        return c == 0x09 || c == 0x0A || c == 0x0D;
    }
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Registering makes libxml2 own the handler for the process's life.
        xmlNewCharEncodingHandler("GB2312", gb2312Read, gb2312Write);
    });
}

QString fromXml(const xmlChar* text)
{
    if (!text) {
        return {};
    }
    // Present but empty is not absent: keep the two apart.
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text));
    return result.isNull() ? QStringLiteral("") : result;
}

QByteArray toXml(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (c.isSurrogate() || !allowedInXml(c.unicode())) {
            clean += QChar::ReplacementCharacter;
        } else {
            clean += c;
        }
    }
    return clean.toUtf8();
}

} // namespace platform::xml
