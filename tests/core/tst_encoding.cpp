// A phrase-list file's encoding: how it is decided, read and written back.
// The characters expected are the code pages' published tables.
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "core/utf8.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/forked.h"
#include "support/localeenv.h"
#include "core/encoding.h"
#include "core/unicode.h"

using namespace quorvel;

namespace {

constexpr int windowsCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

} // namespace

class Encoding : public QObject {
    Q_OBJECT

private slots:
    void codePageOfTheLanguage_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("codePage");
        QTest::newRow("german") << QByteArray("de_DE.UTF-8") << 1252;
        QTest::newRow("english-bare") << QByteArray("en") << 1252;
        QTest::newRow("polish") << QByteArray("pl_PL.ISO-8859-2") << 1250;
        QTest::newRow("russian") << QByteArray("ru_RU.UTF-8") << 1251;
        QTest::newRow("ukrainian-modifier") << QByteArray("uk_UA.UTF-8@euro") << 1251;
        QTest::newRow("greek") << QByteArray("el_GR.UTF-8") << 1253;
        QTest::newRow("turkish") << QByteArray("tr_TR") << 1254;
        QTest::newRow("hebrew") << QByteArray("he_IL.UTF-8") << 1255;
        QTest::newRow("arabic") << QByteArray("ar_EG.UTF-8") << 1256;
        QTest::newRow("persian") << QByteArray("fa_IR") << 1256;
        QTest::newRow("lithuanian") << QByteArray("lt_LT.UTF-8") << 1257;
        QTest::newRow("vietnamese") << QByteArray("vi_VN") << 1258;
        QTest::newRow("serbian-cyrillic") << QByteArray("sr_RS.UTF-8") << 1251;
        QTest::newRow("serbian-latin") << QByteArray("sr_RS.UTF-8@latin") << 1250;
        QTest::newRow("uzbek-cyrillic") << QByteArray("uz_UZ.UTF-8@cyrillic") << 1251;
        QTest::newRow("upper-case-language") << QByteArray("RU_RU") << 1251;
        QTest::newRow("japanese") << QByteArray("ja_JP.UTF-8") << 932;
        QTest::newRow("chinese-simplified") << QByteArray("zh_CN.UTF-8") << 936;
        QTest::newRow("chinese-singapore") << QByteArray("zh_SG") << 936;
        QTest::newRow("chinese-traditional") << QByteArray("zh_TW.UTF-8") << 950;
        QTest::newRow("chinese-hong-kong") << QByteArray("zh_HK") << 950;
        QTest::newRow("korean") << QByteArray("ko_KR.EUC-KR") << 949;
        QTest::newRow("thai") << QByteArray("th_TH.UTF-8") << 874;
        QTest::newRow("hindi-has-none-of-its-own") << QByteArray("hi_IN") << 1252;
        QTest::newRow("c") << QByteArray("C.UTF-8") << 1252;
        QTest::newRow("posix") << QByteArray("POSIX") << 1252;
        QTest::newRow("empty") << QByteArray("") << 1252;
    }
    void codePageOfTheLanguage()
    {
        QFETCH(QByteArray, locale);
        QFETCH(int, codePage);
        QCOMPARE(codePageOfLocale(view(locale)), codePage);
    }

    // LC_ALL over LC_CTYPE over LANG, an empty one counting as unset.
    void userCodePageFollowsTheSystemsOrder()
    {
        LocaleVariables env;
        env.set(nullptr, nullptr, nullptr);
        QCOMPARE(userCodePage(), 1252);
        env.set(nullptr, nullptr, "el_GR.UTF-8");
        QCOMPARE(userCodePage(), 1253);
        env.set(nullptr, "ru_RU.UTF-8", "el_GR.UTF-8");
        QCOMPARE(userCodePage(), 1251);
        env.set("pl_PL.UTF-8", "ru_RU.UTF-8", "el_GR.UTF-8");
        QCOMPARE(userCodePage(), 1250);
        env.set("", "", "tr_TR.UTF-8");
        QCOMPARE(userCodePage(), 1254);
    }

    // Any bytes an 8-bit file holds come back unchanged, one character each.
    void everyByteIsOneCharacterAndBack()
    {
        std::string all;
        for (int b = 1; b < 256; ++b)
            all += char(b);
        for (const int number : windowsCodePages) {
            const CodePage &page = CodePage::windows(number);
            const std::string text = page.decode(all);
            QVERIFY2(quorvel::isValidUtf8(text), qPrintable(QString::number(number)));
            QCOMPARE(QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4().size(), 255);
            const std::optional<std::string> back = page.encode(text);
            QVERIFY2(back, qPrintable(QString::number(number)));
            QCOMPARE(bytes(*back), bytes(all));
        }
    }

    void knownCharacters_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("1252-euro-quotes-accent") << 1252 << QByteArray("\x80 \x93q\x94 caf\xE9 \x9F")
                                                 << QStringLiteral("\u20AC \u201Cq\u201D caf\u00E9 \u0178");
        QTest::newRow("1252-undefined-is-c1") << 1252 << QByteArray("\x81\x8D\x8F\x90\x9D")
                                              << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("1250") << 1250 << QByteArray("\x8A\xE8") << QStringLiteral("\u0160\u010D");
        QTest::newRow("1251") << 1251 << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0")
                              << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440");
        QTest::newRow("1253") << 1253 << QByteArray("\xC1\xE8\xDE\xED\xE1") << QStringLiteral("\u0391\u03B8\u03AE\u03BD\u03B1");
        QTest::newRow("1253-undefined-above-c1") << 1253 << QByteArray("\xAA\xD2\xFF") << QStringLiteral("\u00AA\u00D2\u00FF");
        QTest::newRow("1254") << 1254 << QByteArray("\xF0\xFD\xFE") << QStringLiteral("\u011F\u0131\u015F");
        QTest::newRow("1255") << 1255 << QByteArray("\xF9\xEC\xE5\xED") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
        QTest::newRow("1256") << 1256 << QByteArray("\xE3\xD1\xCD\xC8\xC7") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
        QTest::newRow("1257") << 1257 << QByteArray("\xE0\xF0") << QStringLiteral("\u0105\u0161");
        // A letter then a tone mark: two characters, not composed into one.
        QTest::newRow("1258-not-composed") << 1258 << QByteArray("\xD0\xF5" "a\xEC") << QStringLiteral("\u0110\u01A1a\u0301");
    }
    void knownCharacters()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        const CodePage &page = CodePage::windows(codePage);
        QCOMPARE(bytes(page.decode(view(file))), text.toUtf8());
        const std::optional<std::string> back = page.encode(view(text.toUtf8()));
        QVERIFY(back);
        QCOMPARE(bytes(*back), file);
    }

    // Decoded whole, the text is what its bytes give one by one, for ASCII
    // runs of every length between other bytes (alone, or now and then up to
    // twenty in a row, past a whole block of 16), in every code page, and its
    // size is told before it is made.
    void decodedWholeAsByteByByte()
    {
        std::mt19937 random(1252);
        for (const int number : windowsCodePages) {
            const CodePage &page = CodePage::windows(number);
            for (int round = 0; round < 200; ++round) {
                std::string file;
                while (file.size() < size_t(round) * 20) {
                    file.append(random() % 40, char('a' + random() % 26));
                    for (int k = 1 + int(random() % 16 == 0) * int(random() % 20); k > 0; --k)
                        file += char(0x80 + random() % 128);
                }
                // Byte by byte, below any width the whole text is taken in.
                std::string expected;
                for (const char c : file)
                    expected += page.decode(std::string_view(&c, 1));
                const std::string apart = page.decode(file);
                QCOMPARE(bytes(apart), bytes(expected));
                QCOMPARE(page.decodedSize(file), apart.size());
            }
        }
    }

    // A large text is decoded in pieces on several threads: whole, it is
    // what its parts decoded one after another give, wherever the pieces
    // meet (ASCII, and characters of two and three bytes, at every place).
    void decodedInPiecesAsInParts()
    {
        std::mt19937 random(874);
        const CodePage &page = CodePage::windows(1252);
        for (const size_t size : {size_t(3) << 20, (size_t(8) << 20) + 7, (size_t(17) << 20) + 3}) {
            std::string file(size, '\0');
            for (char &c : file)
                c = char(random() % 3 == 0 ? 'a' + random() % 26 : 0x80 + random() % 128);
            constexpr size_t part = 64 << 10;
            std::string expected;
            for (size_t from = 0; from < size; from += part)
                expected += page.decode(std::string_view(file).substr(from, part));
            const std::string whole = page.decode(file);
            const auto differ = std::mismatch(whole.begin(), whole.end(), expected.begin(), expected.end());
            QVERIFY2(differ.first == whole.end() && differ.second == expected.end(),
                     qPrintable(QStringLiteral("%1 bytes: the texts differ from byte %2 on (%3 and %4 long)")
                                    .arg(size)
                                    .arg(differ.first - whole.begin())
                                    .arg(whole.size())
                                    .arg(expected.size())));
        }
    }

    // A large double-byte text is decoded in pieces on several threads, cut
    // before bytes that always begin a character: whole, it is what its lines
    // decoded one by one give, with as many bytes kept, whatever stands
    // where the pieces meet (pairs, lone lead bytes, bytes kept).
    void doubleByteDecodedInPiecesAsByLines()
    {
        std::mt19937 random(932);
        for (const int number : {932, 936, 949, 950}) {
            const DoubleByteCodePage &page = DoubleByteCodePage::windows(number);
            std::string file;
            while (file.size() < (size_t(3) << 20)) {
                const unsigned kind = random() % 8;
                if (kind < 3)
                    file += char('a' + random() % 26);
                else if (kind < 6)
                    file += {char(0x81 + random() % 0x7E), char(0x40 + random() % 0xBF)};
                else if (kind == 6)
                    file += char(0x80 + random() % 0x80);
                else
                    file += random() % 2 ? '\n' : ' ';
            }
            DoubleByteCodePage::Decoded expected;
            for (size_t from = 0; from < file.size();) {
                const size_t end = std::min(file.find('\n', from), file.size() - 1) + 1;
                const DoubleByteCodePage::Decoded line = page.decode(std::string_view(file).substr(from, end - from));
                expected.text += line.text;
                expected.kept += line.kept;
                from = end;
            }
            const DoubleByteCodePage::Decoded whole = page.decode(file);
            QVERIFY2(whole.text == expected.text, qPrintable(QStringLiteral("code page %1").arg(number)));
            QCOMPARE(whole.kept, expected.kept);
        }
    }

    // Where the system starts no thread (an address space too small for
    // another stack, and the stacks it keeps for reuse all taken), a text
    // large enough to be cut is decoded all the same, its pieces one after
    // another.
    void decodedWithoutThreads()
    {
        std::mt19937 random(1250);
        std::string file((size_t(2) << 20) + 11, '\0');
        for (char &c : file)
            c = char(random() % 2 == 0 ? 'a' + random() % 26 : 0x80 + random() % 128);
        const CodePage &page = CodePage::windows(1252);
        std::string expected;
        for (size_t from = 0; from < file.size(); from += 4096)
            expected += page.decode(std::string_view(file).substr(from, 4096));
        const std::optional<std::string> said = inChild([&] {
            const std::string status = readFile("/proc/self/status");
            const size_t at = status.find("VmSize:");
            const unsigned long kb = at == std::string::npos ? 0 : std::stoul(status.substr(at + 7));
            // Room for the text, none for a thread's stack of 8 MiB.
            rlimit limit {};
            limit.rlim_cur = limit.rlim_max = rlim_t(kb * 1024 + expected.size() + (size_t(1) << 20));
            if (!kb || ::setrlimit(RLIMIT_AS, &limit) != 0)
                return std::string("no limit");
            std::atomic<bool> done{false};
            std::vector<std::thread> holders;
            while (holders.size() < 1000) {
                try {
                    holders.emplace_back([&done] {
                        while (!done)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    });
                } catch (const std::system_error &) {
                    break;
                }
            }
            std::string what;
            try {
                what = page.decode(file) == expected ? "decoded" : "decoded wrong";
            } catch (const std::exception &e) {
                what = std::string("raised ") + e.what();
            }
            done = true;
            for (std::thread &t : holders)
                t.join();
            return holders.size() < 1000 ? what : "threads without end";
        });
        QVERIFY(said);
        QCOMPARE(QString::fromStdString(*said), QStringLiteral("decoded"));
    }

    void encodeRefusesWhatTheCodePageLacks_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("cjk-in-1252") << 1252 << QStringLiteral("Blue \u65E5\u672C");
        QTest::newRow("emoji-in-1252") << 1252 << QStringLiteral("\U0001F600");
        QTest::newRow("accent-in-1251") << 1251 << QStringLiteral("\u041F caf\u00E9");
        QTest::newRow("cyrillic-in-1252") << 1252 << QStringLiteral("\u041F");
        // A precomposed letter the code page writes as two bytes elsewhere.
        QTest::newRow("precomposed-in-1258") << 1258 << QStringLiteral("\u1EBF");
    }
    void encodeRefusesWhatTheCodePageLacks()
    {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QVERIFY(!CodePage::windows(codePage).encode(view(text.toUtf8())));
    }

    void decidedOnTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << 0 << false << QString();
        QTest::newRow("ascii") << QByteArray("Blue ice\r\n") << 0 << false << QStringLiteral("Blue ice\r\n");
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80") << 0 << false
                               << QStringLiteral("caf\u00E9 \U0001F600");
        QTest::newRow("utf-8-bom") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << 0 << true << QStringLiteral("caf\u00E9");
        QTest::newRow("only-bom") << QByteArray("\xEF\xBB\xBF") << 0 << true << QString();
        QTest::newRow("bom-inside-is-text") << QByteArray("a\xEF\xBB\xBF") << 0 << false << QStringLiteral("a\uFEFF");
        QTest::newRow("one-byte-not-utf-8") << QByteArray("caf\xC3\xA9 na\xEFve") << 1251 << false
                                            << QStringLiteral("caf\u0413\u00A9 na\u043Fve");
        QTest::newRow("bom-then-8-bit") << QByteArray("\xEF\xBB\xBF" "caf\xE9") << 1252 << false
                                        << QStringLiteral("\u00EF\u00BB\u00BF" "caf\u00E9");
    }
    void decidedOnTheWholeFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, codePage);
        QFETCH(bool, byteOrderMark);
        QFETCH(QString, text);
        // The user's code page, where one is taken at all: 1251 or 1252.
        const DecodedText decoded = decodeText(view(file), file.contains("na") ? 1251 : 1252);
        QCOMPARE(decoded.encoding.codePage, codePage);
        QCOMPARE(decoded.encoding.byteOrderMark, byteOrderMark);
        // As bytes: a QString made from them would hide a byte-order mark.
        QCOMPARE(bytes(decoded.text()), text.toUtf8());
    }

    // UTF-16 without a mark only where its zero bytes show it: not a short
    // 8-bit text with a zero byte, not a binary file, not an odd length.
    void utf16WithoutAMarkOnlyWhereItsZeroBytesShowIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("codePage");   // 0: not UTF-16/32
        QTest::newRow("latin-le") << QByteArray("B\0l\0u\0e\0 \0i\0c\0e\0\r\0\n\0", 20) << 1200;
        QTest::newRow("latin-be") << QByteArray("\0B\0l\0u\0e\0 \0i\0c\0e", 16) << 1201;
        QTest::newRow("cjk-with-breaks-le") << QByteArray("\xE5\x65\x2C\x67\r\0\n\0\xE5\x65\r\0\n\0", 14) << 1200;
        QTest::newRow("one-zero-byte") << QByteArray("ab\0cd\r\n\0", 8) << 0;
        QTest::newRow("odd-length") << QByteArray("B\0l\0u\0e\0x", 9) << 0;
        QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0", 24) << 0;
        QTest::newRow("control-units") << QByteArray("\x01\0\x02\0\x03\0\x04\0", 8) << 0;
        QTest::newRow("utf-32le-mark") << QByteArray("\xFF\xFE\0\0" "a\0\0\0", 8) << 12000;
    }
    void utf16WithoutAMarkOnlyWhereItsZeroBytesShowIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, codePage);
        const std::optional<TextEncoding> found = wideEncodingOf(view(file));
        QCOMPARE(found ? found->codePage : 0, codePage);
    }

    // Kept bytes that would read back as a UTF-8 character (0xEB starts no
    // character in 932, nor does 0xA0; together they are U+B800) are not a
    // reading of the file at all; kept bytes apart are.
    void keptBytesThatWouldReadBackAsACharacterAreNoReading()
    {
        QVERIFY(!decodeTextAs(view(QByteArray("ok \xEB\xA0\xA0 ok")), {932, false}));
        const std::optional<DecodedText> apart = decodeTextAs(view(QByteArray("ok \xEB \xA0 ok")), {932, false});
        QVERIFY(apart);
        QCOMPARE(bytes(apart->text()), QByteArray("ok \xEB \xA0 ok"));
        // The user's 932 then gives way to 1252, where every byte is one
        // (0xFF: the file is not UTF-8 either).
        QCOMPARE(decodeText(view(QByteArray("ok \xEB\xA0\xA0 \xFF ok")), 932).encoding.codePage, 1252);
    }

    // A few stray bytes among many UTF-8 sequences are still UTF-8; 8-bit
    // text is not, however many of its letters happen to pair up.
    void fewStrayBytesStillUtf8()
    {
        const QByteArray privet = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 ").toUtf8();   // 6 sequences
        QVERIFY(isMostlyUtf8(view(privet + privet + "caf\xE9 ")));            // 12 per stray
        QVERIFY(!isMostlyUtf8(view(privet + "caf\xE9 na\xEFve ")));          // 3 per stray
        QVERIFY(!isMostlyUtf8(view(QByteArray("caf\xC3\xA9 na\xEFve"))));
    }

    void writtenInItsEncoding_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("writtenCodePage");
        QTest::newRow("utf-8") << 0 << false << QStringLiteral("caf\u00E9\r\n") << QByteArray("caf\xC3\xA9\r\n") << 0;
        QTest::newRow("utf-8-bom") << 0 << true << QStringLiteral("caf\u00E9") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << 0;
        QTest::newRow("1252-storable") << 1252 << false << QStringLiteral("\u20ACuro caf\u00E9") << QByteArray("\x80uro caf\xE9")
                                       << 1252;
        // Nothing typed is lost: the whole list goes out in UTF-8, marked so.
        QTest::newRow("1252-gained-cjk") << 1252 << false << QStringLiteral("caf\u00E9 \u65E5\u672C")
                                         << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC") << 0;
    }
    void writtenInItsEncoding()
    {
        QFETCH(int, codePage);
        QFETCH(bool, byteOrderMark);
        QFETCH(QString, text);
        QFETCH(QByteArray, file);
        QFETCH(int, writtenCodePage);
        const QByteArray utf8 = text.toUtf8();
        const EncodedText encoded = encodeText(view(utf8), TextEncoding{codePage, byteOrderMark});
        QByteArray written;
        for (const std::string_view part : encoded.parts())
            written += bytes(part);
        QCOMPARE(written, file);
        QCOMPARE(encoded.encoding.codePage, writtenCodePage);
        QCOMPARE(encoded.encoding.byteOrderMark, file.startsWith("\xEF\xBB\xBF"));
    }
};

QTEST_APPLESS_MAIN(Encoding)
#include "tst_encoding.moc"
