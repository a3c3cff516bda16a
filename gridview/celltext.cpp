#include "gridview/celltext.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined and keep their own value.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t{byte};
}

std::optional<char> UnicodeToWindows1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

QString FromWindows1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char byte : bytes) *out++ = QChar(Windows1252ToUnicode(static_cast<unsigned char>(byte)));
    return text;
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QByteArray> ToWindows1252(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text) {
        const std::optional<char> byte = UnicodeToWindows1252(c.unicode());
        if (!byte) return std::nullopt;
        *out++ = *byte;
    }
    return bytes;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

}  // namespace

CellEncoding EncodingOf(std::string_view bytes) {
    // Well-formed as Unicode defines it: no overlong forms, no surrogates,
    // nothing above U+10FFFF, no sequence cut short.
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8() ? CellEncoding::Utf8
                                                                                            : CellEncoding::Windows1252;
}

QString DecodeCell(std::string_view bytes) { return DecodeCell(bytes, EncodingOf(bytes)); }

QString DecodeCell(std::string_view bytes, CellEncoding encoding) {
    return encoding == CellEncoding::Utf8 ? FromUtf8(bytes) : FromWindows1252(bytes);
}

QString DecodeCellStart(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.size() <= maxBytes) return DecodeCell(bytes);
    if (EncodingOf(bytes) == CellEncoding::Windows1252) return FromWindows1252(bytes.substr(0, maxBytes));
    // Not in the middle of a character.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return FromUtf8(bytes.substr(0, cut));
}

EncodedCell EncodeCell(const QString& text, CellEncoding encoding) {
    if (encoding == CellEncoding::Windows1252) {
        std::optional<QByteArray> bytes = ToWindows1252(text);
        // All ASCII reads back the same either way, and the cell stays
        // Windows-1252 for what is typed next.
        if (bytes && (IsAscii(View(*bytes)) || EncodingOf(View(*bytes)) == CellEncoding::Windows1252))
            return {*std::move(bytes), encoding};
    }
    return {text.toUtf8(), CellEncoding::Utf8};
}
