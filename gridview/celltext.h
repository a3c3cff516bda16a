#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

// Cell texts are bytes, and the store never changes a text nobody edited.
// Texts typed here are UTF-8; data files written on older systems hold
// single-byte Windows-1252 texts ("Soci\xE9t\xE9" for Société). A cell's own
// bytes tell which it is: valid UTF-8 is UTF-8, anything else Windows-1252,
// in which every byte is a character (the five bytes the code page leaves
// undefined stand for the C1 controls of the same value).
enum class CellEncoding { Utf8, Windows1252 };

CellEncoding EncodingOf(std::string_view bytes);

// The text the bytes stand for.
QString DecodeCell(std::string_view bytes);
QString DecodeCell(std::string_view bytes, CellEncoding encoding);
// As DecodeCell, but only as much of the start as `maxBytes` bytes hold:
// enough to draw a cell whose text may be megabytes long.
QString DecodeCellStart(std::string_view bytes, std::size_t maxBytes);

struct EncodedCell {
    QByteArray bytes;
    CellEncoding encoding;
};

// An edited text in the cell's encoding. Windows-1252 only as long as it has
// a byte for every character and the bytes read back as the same text
// ("Ã" followed by "©" would come back as "é"); otherwise the cell turns
// into UTF-8, which holds everything.
EncodedCell EncodeCell(const QString& text, CellEncoding encoding);
