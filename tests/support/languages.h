// Phrase lists in many languages, each in the Windows encoding its programs
// write it in: the table the encoding guess is measured and tested on.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Keeps sample words as Unicode text beside the legacy encoding they belong to, and strings them
// into lists of a requested length. languages() owns the one table; a caller takes an entry from
// it and hands it to phraseList(), which reads only the words. Nothing is encoded here: the result
// is a QString, and turning it into bytes is left to the caller.
struct Language {
    const char *name;
    const char *iconvName;   // the encoding its Windows programs write
    // The same number that ends iconvName (CP932 and 932), so the two change together. It does not
    // identify a language: English, German, French and Spanish share 1252.
    int codePage;
    // Must not be empty, since phraseList() takes an index modulo its size.
    QStringList words;
};

inline const std::vector<Language> &languages()
{
    // Built on the first call and kept until the program ends, so callers may hold references to
    // entries. split(' ') keeps empty parts: a literal continued on the next line needs exactly
    // one space at the join, or "river" and "yellow" would fuse, and a doubled space would add an
    // empty word.
    static const std::vector<Language> all = {
        {"english", "WINDOWS-1252", 1252,
         QString("blue ice cream banana split very ripe fresh morning coffee garden table window river "
                 "yellow house summer rain bread butter apple orange green evening").split(' ')},
        {"german", "WINDOWS-1252", 1252,
         QString("Grüße aus München schöne Straße für Bäume über Brücke Frühstück Käse Äpfel süß "
                 "groß Mädchen Tür Öl Wärme heiß Gemüse Ärger Küche").split(' ')},
        {"french", "WINDOWS-1252", 1252,
         QString("café crème été garçon à côté fenêtre pâtisserie très élève où forêt château "
                 "goût noël déjà leçon bientôt hôpital fraîche première œuvre").split(' ')},
        {"spanish", "WINDOWS-1252", 1252,
         QString("mañana niño corazón canción año también árbol jardín café música pequeño "
                 "señora camión fácil rápido azúcar lápiz montaña tú día").split(' ')},
        {"polish", "WINDOWS-1250", 1250,
         QString("zażółć gęślą jaźń miłość źródło książka wąż łąka pięć dzień ręka "
                 "słońce gość mężczyzna żółty ćma świat noc chleb jabłko").split(' ')},
        {"czech", "WINDOWS-1250", 1250,
         QString("příliš žluťoučký kůň úpěl ďábelské ódy řeka město škola čaj dům "
                 "pěkný večer léto zima hořký chléb jablko růže děti").split(' ')},
        {"russian", "WINDOWS-1251", 1251,
         QString("привет мир как дела хорошая погода сегодня синий лёд мороженое банан "
                 "спелый утро кофе сад стол окно река жёлтый дом лето").split(' ')},
        {"ukrainian", "WINDOWS-1251", 1251,
         QString("привіт світ їжак ґанок єдність дякую добрий ранок кава сад стіл вікно "
                 "річка жовтий будинок літо дощ хліб яблуко вечір").split(' ')},
        {"greek", "WINDOWS-1253", 1253,
         QString("καλημέρα κόσμε γεια σου θάλασσα ήλιος παγωτό μπανάνα πρωί καφές κήπος "
                 "τραπέζι παράθυρο ποτάμι κίτρινο σπίτι καλοκαίρι βροχή ψωμί μήλο").split(' ')},
        {"turkish", "WINDOWS-1254", 1254,
         QString("günaydın dünya çiçek ağaç şeker ılık İstanbul göl kırmızı ekmek "
                 "sabah kahve bahçe masa pencere nehir sarı ev yaz yağmur").split(' ')},
        {"hebrew", "WINDOWS-1255", 1255,
         QString("שלום עולם בוקר טוב גלידה בננה קפה גן שולחן חלון נהר צהוב בית "
                 "קיץ גשם לחם תפוח ערב ים שמש").split(' ')},
        {"arabic", "WINDOWS-1256", 1256,
         QString("مرحبا عالم صباح الخير مثلجات موز قهوة حديقة طاولة نافذة نهر أصفر "
                 "بيت صيف مطر خبز تفاح مساء بحر شمس").split(' ')},
        {"lithuanian", "WINDOWS-1257", 1257,
         QString("labas pasauli ąžuolas čiulbėjimas ęsti įvairūs šaltas ūkis žąsis "
                 "rytas kava sodas stalas langas upė geltonas namas vasara lietus duona").split(' ')},
        {"vietnamese", "WINDOWS-1258", 1258,
         QString("xin chào thế giới buổi sáng cà phê khu vườn cái bàn cửa sổ dòng sông "
                 "màu vàng ngôi nhà mùa hè mưa bánh mì quả táo").split(' ')},
        {"thai", "WINDOWS-874", 874,
         QString("สวัสดี โลก ตอนเช้า กาแฟ สวน โต๊ะ หน้าต่าง แม่น้ำ สีเหลือง บ้าน ฤดูร้อน "
                 "ฝน ขนมปัง แอปเปิ้ล ตอนเย็น ทะเล ดวงอาทิตย์ ไอศกรีม กล้วย น้ำแข็ง").split(' ')},
        {"japanese", "CP932", 932,
         QString("こんにちは 世界 朝 コーヒー 庭 机 窓 川 黄色 家 夏 雨 パン りんご 夕方 海 "
                 "太陽 アイスクリーム バナナ 氷").split(' ')},
        {"chinese-simplified", "CP936", 936,
         QString("你好 世界 早上 咖啡 花园 桌子 窗户 河流 黄色 房子 夏天 下雨 面包 苹果 晚上 "
                 "大海 太阳 冰淇淋 香蕉 冰块").split(' ')},
        {"korean", "CP949", 949,
         QString("안녕하세요 세계 아침 커피 정원 책상 창문 강 노란색 집 여름 비 빵 사과 저녁 "
                 "바다 태양 아이스크림 바나나 얼음").split(' ')},
        {"chinese-traditional", "CP950", 950,
         QString("你好 世界 早上 咖啡 花園 桌子 窗戶 河流 黃色 房子 夏天 下雨 麵包 蘋果 晚上 "
                 "大海 太陽 冰淇淋 香蕉 冰塊").split(' ')},
    };
    return all;
}

// n phrases of two to four of the language's words, one a line, CR LF
// between lines: the same list for the same n.
inline QString phraseList(const Language &language, int n)
{
    const QStringList &w = language.words;
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        QStringList phrase;
        for (int k = 0; k < 2 + i % 3; ++k)
            phrase << w[(i * 7 + k * 5 + i / 3) % w.size()];
        lines << phrase.join(' ');
    }
    // join() ends every line but the last, so the last gets its CR LF here. With n = 0 the result
    // is a lone CR LF, not an empty string.
    return lines.join("\r\n") + "\r\n";
}
