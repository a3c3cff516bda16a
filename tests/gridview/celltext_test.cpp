/*
 * Checks the conversion between a grid cell's raw bytes and QString in both directions. Decoding
 * rows fix the encoding that EncodingOf reports as well as the text from DecodeCell, and every
 * encoding row is decoded again, so EncodeCell has to write bytes that read back as the same text.
 * The rule behind the rows is that bytes forming valid UTF-8 read as UTF-8 and others as
 * Windows-1252, with the whole text judged at once. No state passes between the tests.
 */
#include "gridview/celltext.h"

#include <QTest>

namespace {

QString U(const char16_t* text) { return QString::fromUtf16(text); }
// The size keeps a zero character inside the text: the overload above stops at the first one, so
// U(u"a\0b") would give only "a".
QString U(const char16_t* text, qsizetype size) { return QString::fromUtf16(text, size); }

// The view borrows the array's bytes, so the array has to outlive it unchanged. The size is passed
// along because a NUL may be part of the text.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

}  // namespace

Q_DECLARE_METATYPE(CellEncoding)

class CellTextTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CellEncoding>("encoding");
        QTest::addColumn<QString>("text");
        const auto utf8 = CellEncoding::Utf8;
        const auto w1252 = CellEncoding::Windows1252;
        QTest::newRow("empty") << QByteArray() << utf8 << QString();
        QTest::newRow("ASCII") << QByteArray("12 3/8") << utf8 << "12 3/8";
        QTest::newRow("UTF-8") << QByteArray("Soci\xC3\xA9t\xC3\xA9") << utf8
                               << QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9");
        QTest::newRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x93\x88") << utf8
                                         << QString::fromUtf8("\xF0\x9F\x93\x88");
        QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << utf8 << U(u"a\0b", 3);
        QTest::newRow("UTF-8 byte order mark kept") << QByteArray("\xEF\xBB\xBFx") << utf8 << U(u"\uFEFFx");
        QTest::newRow("Windows-1252 name")
            << QByteArray("Soci\xE9t\xE9") << w1252 << QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9");
        QTest::newRow("euro and quotes") << QByteArray("\x80\x93\x94") << w1252 << U(u"\u20AC\u201C\u201D");
        QTest::newRow("undefined bytes are C1 controls")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << w1252 << U(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("0xFF") << QByteArray("\xFF") << w1252 << QString(QChar(0xFF));
        // C0 AF would be a two-byte spelling of "/", which fits in one byte. UTF-8 forbids such
        // longer forms, so both bytes fall to Windows-1252.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << w1252 << U(u"\u00C0\u00AF");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << w1252 << U(u"\u00E0\u20AC\u00AF");
        // These bytes would spell U+D800, half of a UTF-16 pair, which UTF-8 doesn't allow on its
        // own.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << w1252 << U(u"\u00ED\u00A0\u20AC");
        // One past the end of Unicode: the bytes would spell U+110000.
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << w1252 << U(u"\u00F4\u0090\u20AC\u20AC");
        // C3 announces a two-byte character and nothing follows it, so the eight ASCII letters
        // before it can't keep the text UTF-8.
        QTest::newRow("cut short at the end") << QByteArray("abcdefgh\xC3") << w1252 << U(u"abcdefgh\u00C3");
        QTest::newRow("one bad byte in a long text")
            << QByteArray(40, 'a') + "\xE9" << w1252 << QString(40, QChar('a')) + QChar(0xE9);
    }
    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(CellEncoding, encoding);
        QFETCH(QString, text);
        QCOMPARE(EncodingOf(View(bytes)), encoding);
        QCOMPARE(DecodeCell(View(bytes)), text);
    }

    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CellEncoding>("cellEncoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CellEncoding>("encoding");
        const auto utf8 = CellEncoding::Utf8;
        const auto w1252 = CellEncoding::Windows1252;
        const QString societe = QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9");
        QTest::newRow("UTF-8 cell") << societe << utf8 << QByteArray("Soci\xC3\xA9t\xC3\xA9") << utf8;
        QTest::newRow("single-byte cell stays single-byte")
            << societe + "X" << w1252 << QByteArray("Soci\xE9t\xE9X") << w1252;
        QTest::newRow("euro has a byte") << U(u"5\u20AC") << w1252 << QByteArray("5\x80") << w1252;
        // U+0081 is one of the five characters that stand in for bytes Windows-1252 leaves
        // undefined, so it still has a single byte to go to.
        QTest::newRow("C1 control keeps its byte") << U(u"\u0081") << w1252 << QByteArray("\x81") << w1252;
        // One character without a byte moves the whole cell to UTF-8, so each é grows from one
        // byte to two as well.
        QTest::newRow("Cyrillic has none")
            << societe + U(u"\u0416") << w1252 << QByteArray("Soci\xC3\xA9t\xC3\xA9\xD0\x96") << utf8;
        // Byte 80 already means the euro sign, so U+0080 can't use it without reading back as
        // another character.
        QTest::newRow("U+0080 has none") << QString(QChar(0x80)) << w1252 << QByteArray("\xC2\x80") << utf8;
        // EncodingOf takes plain ASCII for UTF-8, so the encoding reported here follows the cell
        // that was passed in and not a fresh look at the bytes.
        QTest::newRow("ASCII keeps the cell single-byte") << QString("AB") << w1252 << QByteArray("AB") << w1252;
        // These two bytes would read back as UTF-8 "é".
        QTest::newRow("bytes that would read as UTF-8")
            << U(u"\u00C3\u00A9") << w1252 << QByteArray("\xC3\x83\xC2\xA9") << utf8;
        QTest::newRow("empty") << QString() << w1252 << QByteArray() << w1252;
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(CellEncoding, cellEncoding);
        QFETCH(QByteArray, bytes);
        QFETCH(CellEncoding, encoding);
        const EncodedCell cell = EncodeCell(text, cellEncoding);
        QCOMPARE(cell.bytes, bytes);
        QCOMPARE(cell.encoding, encoding);
        QCOMPARE(DecodeCell(View(cell.bytes)), text);
    }

    // Every single byte has a character in Windows-1252 and comes back as
    // that byte.
    void everyByteRoundTrips() {
        // Starts at 0x80 because ASCII reads the same in both encodings. A lone byte from here up
        // is not valid UTF-8, so each goes through the Windows-1252 table.
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QByteArray byte(1, static_cast<char>(b));
            const QString text = DecodeCell(View(byte));
            QCOMPARE(text.size(), 1);
            const EncodedCell cell = EncodeCell(text, CellEncoding::Windows1252);
            QCOMPARE(cell.bytes, byte);
        }
    }

    void drawsTheStartOfALongText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("start");
        // Byte 3 is the first half of é, so a limit of 3 is drawn back to 2.
        QTest::newRow("UTF-8 not cut inside a character") << QByteArray("ab\xC3\xA9\xC3\xA9") << 3 << "ab";
        QTest::newRow("UTF-8 cut between characters")
            << QByteArray("ab\xC3\xA9\xC3\xA9") << 4 << QString::fromUtf8("ab\xC3\xA9");
        // Judged by the whole text: a bad byte past the cut still makes it single-byte.
        QTest::newRow("single-byte judged by the whole text")
            << QByteArray("\xC3\xA9\xC3\xA9x\xFF") << 2 << U(u"\u00C3\u00A9");
        QTest::newRow("short text whole") << QByteArray("abc") << 10 << "abc";
    }
    void drawsTheStartOfALongText() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxBytes);
        QFETCH(QString, start);
        QCOMPARE(DecodeCellStart(View(bytes), static_cast<std::size_t>(maxBytes)), start);
    }
};

QTEST_GUILESS_MAIN(CellTextTest)
#include "celltext_test.moc"
