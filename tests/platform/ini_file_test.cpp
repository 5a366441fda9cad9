/*
 * Checks the INI reader against odd files, random bytes and the file system. The table feeds
 * content straight to IniFile::parse and asks for one key, comparing both the value and whether
 * the key is present. The garbage test parses generated bytes and then looks for a known section
 * after them. The last test goes through IniFile::load with a real temporary file.
 */
#include "platform/ini_file.h"
#include "support/test_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

using platform::IniFile;

namespace {

struct IniCase {
  const char* what;
  QByteArray content;
  const char* section;
  const char* key;
  QString expected;
  bool present;
};

QByteArray utf16le(const QString& text) {
  QByteArray bytes("\xFF\xFE");
  // A QChar is one UTF-16 unit and its low byte goes first: ç, U+00E7, becomes E7 00. A character
  // beyond U+FFFF passes as its two surrogates.
  for (const QChar c : text) {
    bytes.append(char(c.unicode() & 0xFF));
    bytes.append(char(c.unicode() >> 8));
  }
  return bytes;
}

class IniFileCases : public testing::TestWithParam<IniCase> {};

TEST_P(IniFileCases, ReadsAsWindowsDoes) {
  const IniCase& c = GetParam();
  const IniFile ini = IniFile::parse(c.content);
  EXPECT_EQ(ini.value(c.section, c.key), c.expected) << c.what;
  // The value alone cannot tell an absent key from an empty one, as both read as an empty string;
  // contains() is true for "HostName=" and false when the key is not there.
  EXPECT_EQ(ini.contains(c.section, c.key), c.present) << c.what;
}

// Some cases fix less obvious rules. A second section of the same name is ignored, even for keys
// the first one lacks. A header without its closing bracket starts no section, so the key after it
// still belongs to [FireBird]. Bytes that are not valid UTF-8, such as E7 E3, are read as ANSI.
INSTANTIATE_TEST_SUITE_P(
    OddFiles, IniFileCases,
    testing::Values(
        IniCase{"names without regard to case", "[FireBird]\nDatabase=x\n", "FIREBIRD", "dataBASE",
                "x", true},
        IniCase{"blanks around names and values",
                "  [ FireBird ]  \n\t Database \t=  C:\\a b\\c.fdb  \n", "FireBird", "Database",
                "C:\\a b\\c.fdb", true},
        IniCase{"value as it stands", "[FireBird]\nDatabase=a;b=c\\n %TEMP%\n", "FireBird",
                "Database", "a;b=c\\n %TEMP%", true},
        IniCase{"one pair of quotes dropped", "[FireBird]\nDatabase=\" C:\\x.fdb \"\n", "FireBird",
                "Database", " C:\\x.fdb ", true},
        IniCase{"unmatched quotes kept", "[FireBird]\nDatabase='x\"\n", "FireBird", "Database",
                "'x\"", true},
        IniCase{"first of duplicate keys", "[FireBird]\nDatabase=first\ndatabase=second\n",
                "FireBird", "Database", "first", true},
        IniCase{"first of duplicate sections", "[FireBird]\nDatabase=a\n[firebird]\nHostName=h\n",
                "FireBird", "HostName", "", false},
        IniCase{"lines before any section", "Database=x\n[FireBird]\nHostName=h\n", "FireBird",
                "Database", "", false},
        IniCase{"no section at all", "Database=x\n", "", "Database", "", false},
        IniCase{"comment lines", "[FireBird]\n;Database=x\n  ; Database=y\nDatabase=z\n",
                "FireBird", "Database", "z", true},
        IniCase{"CRLF and blank lines",
                "\r\n\r\n[FireBird]\r\n\r\nDatabase=x\r\n\r\nHostName=h\r\n", "FireBird",
                "Database", "x", true},
        IniCase{"UTF-8 with a BOM", "\xEF\xBB\xBF[FireBird]\nDatabase=Expedi\xC3\xA7\xC3\xA3o\n",
                "FireBird", "Database", QStringLiteral("Expedição"), true},
        IniCase{"ANSI text", "[FireBird]\nDatabase=Expedi\xE7\xE3o\n", "FireBird", "Database",
                QStringLiteral("Expedição"), true},
        IniCase{"UTF-16 with a BOM", utf16le(QStringLiteral("[FireBird]\r\nDatabase=Ação\r\n")),
                "FireBird", "Database", QStringLiteral("Ação"), true},
        IniCase{"absent key", "[FireBird]\nDatabase=x\n", "FireBird", "HostName", "", false},
        IniCase{"empty value", "[FireBird]\nHostName=\n", "FireBird", "HostName", "", true},
        IniCase{"key without a value", "[FireBird]\nHostName\n", "FireBird", "HostName", "", true},
        IniCase{"unclosed section header", "[FireBird]\n[Outra\nDatabase=x\n", "FireBird",
                "Database", "x", true},
        IniCase{"NUL bytes inside", QByteArray("[FireBird]\nDatabase=a") + '\0' + "b\n", "FireBird",
                "Database", QString("a") + QChar(0) + "b", true}),
    testsupport::NameFrom<&IniCase::what>());

// Random bytes rich in the characters the reader looks at never upset it, and a
// section written after them on a line of its own is still found.
TEST(IniFile, SurvivesBinaryGarbage) {
  const char alphabet[] = "[]=;\r\n \t\"'\0\xEF\xBB\xBF\xFF\xFE\xC3\x80zZ";
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // Seeding with the loop counter makes a failure repeatable from the seed in its message.
    std::mt19937 random(seed);
    // sizeof counts past the NUL inside the alphabet, where strlen would stop; the last index,
    // sizeof - 1, is the closing NUL.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 400);
    QByteArray garbage;
    // Odd seeds draw from the alphabet, even seeds take any byte.
    for (int i = length(random); i > 0; --i)
      garbage.append(seed % 2 ? alphabet[pick(random)] : char(random()));
    // Parsed bare first, so that the garbage can also begin with a byte order mark; here it is
    // enough that the call returns.
    IniFile::parse(garbage);
    // The leading x keeps a random FF FE from standing at the start, where it would turn the whole
    // content, tail included, into UTF-16.
    const IniFile ini = IniFile::parse("x" + garbage + "\n[Tail_Section]\nKey=value\n");
    EXPECT_EQ(ini.value("tail_section", "KEY"), "value") << "seed " << seed;
  }
}

TEST(IniFile, LoadsOnlyAFileThatExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("ConnectionDefs_ZER_OZ.ini");
  EXPECT_FALSE(IniFile::load(path).has_value());
  // The directory exists but is not a file, so it too gives no value.
  EXPECT_FALSE(IniFile::load(dir.path()).has_value());

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[FireBird]\r\nHostName=servidor\r\n");
  file.close();
  const std::optional<IniFile> ini = IniFile::load(path);
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ(ini->value("FireBird", "HostName"), "servidor");
}

}  // namespace
