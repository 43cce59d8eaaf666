// The help file reader: header, names, index, packed texts and their codes, and files that are
// damaged or made to mislead.
#include "data/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vuvi {
namespace {

using Bytes = std::vector<uint8_t>;

// A help file put together byte by byte, as another tool might write it.
struct HelpFileBuilder {
  // Stored in header bytes 6 and 7. The damage test lowers it to 3 so that topic 1's text no
  // longer fits within it.
  uint16_t MaxTextSize = 500;
  // This is the number of bytes per name slot, written at header byte 10. The first byte of a slot
  // is the length, so NameSize - 1 characters fit, which is 11 with the default of 12.
  uint8_t NameSize = 12;
  uint8_t Width = 60;
  // Pack looks only at entries 0 to 14, because code 15 is the literal escape, so the last entry
  // is never chosen. The search takes the first match, so byte 0 packs as code 0 and byte 13 as
  // code 8.
  std::array<uint8_t, 16> Table = {0,  ' ', 'e', 't', 'a', 'o', 'n', 's',
                                   13, 'i', 'r', 'h', 'l', 12,  4,   0};
  std::vector<std::string> Names;
  std::vector<std::optional<Bytes>> Texts;  // expanded, end code included; nullopt = no text
  // Topic numbers written after the directory, one little-endian word each. Build drops any
  // entries past the topic count.
  std::vector<uint16_t> Index;
  // When set, it replaces the count stored in header bytes 8 and 9, so the header can claim more
  // or fewer index entries than are actually written.
  std::optional<uint16_t> IndexCount;

  void Add(const std::string& name, std::optional<Bytes> text) {
    Names.push_back(name);
    Texts.push_back(std::move(text));
  }

  // The header is 28 bytes: signature, three words, name size, width and the 16-byte table. With
  // two 12-byte names the directory starts at 28 + 24 = 52.
  size_t DirectoryAt() const { return 28 + Names.size() * NameSize; }

  // Packs a text with the table, bytes outside it as literals.
  Bytes Pack(const Bytes& text) const {
    // Each byte becomes one nibble, its table code, or three nibbles: 15, then its low half, then
    // its high half. For example 'Z' (0x5A) gives 15, 10, 5.
    Bytes nibbles;
    for (uint8_t b : text) {
      int code = -1;
      for (int i = 0; i < 15; ++i) {
        if (Table[i] == b) {
          code = i;
          break;
        }
      }
      if (code >= 0) {
        nibbles.push_back(static_cast<uint8_t>(code));
      } else {
        nibbles.insert(nibbles.end(),
                       {15, static_cast<uint8_t>(b & 15), static_cast<uint8_t>(b >> 4)});
      }
    }
    // An odd count is padded with nibble 0, which is code 0 of the table, so unpacking can yield
    // one byte more than the text that was packed.
    if (nibbles.size() % 2) nibbles.push_back(0);
    Bytes packed;
    // Two nibbles share a byte, the first in the low half: codes 2 and 4 ("ea") pack to 0x42.
    for (size_t i = 0; i < nibbles.size(); i += 2)
      packed.push_back(nibbles[i] | (nibbles[i + 1] << 4));
    return packed;
  }

  Bytes Build() const {
    const size_t n = Names.size();
    // The layout is: header, name slots, a directory of n six-byte entries, n index words, then
    // the packed texts in topic order.
    Bytes file = {'T', 'P', 'H', '2'};
    auto word = [&](uint16_t v) {
      file.push_back(v & 0xFF);
      file.push_back(v >> 8);
    };
    word(static_cast<uint16_t>(n));
    word(MaxTextSize);
    word(IndexCount.value_or(static_cast<uint16_t>(Index.size())));
    file.push_back(NameSize);
    file.push_back(Width);
    file.insert(file.end(), Table.begin(), Table.end());
    for (const std::string& name : Names) {
      // The length byte is written as it is; the characters only as far as the slot goes.
      Bytes slot(NameSize, 0);
      // A name longer than the slot still stores its full length. "A name of eleven" stores 16
      // here, but only 11 characters fit in the slot.
      slot[0] = static_cast<uint8_t>(name.size());
      std::copy_n(name.begin(), std::min<size_t>(name.size(), NameSize - 1u), slot.begin() + 1);
      file.insert(file.end(), slot.begin(), slot.end());
    }
    const size_t directory = file.size();
    // Each directory entry is a 4-byte offset and a 2-byte packed length. The index words follow
    // the entries and stay zero until filled.
    file.resize(file.size() + n * 6 + n * 2, 0);
    for (size_t i = 0; i < Index.size() && i < n; ++i) {
      file[directory + n * 6 + 2 * i] = Index[i] & 0xFF;
      file[directory + n * 6 + 2 * i + 1] = Index[i] >> 8;
    }
    for (size_t t = 0; t < n; ++t) {
      // A topic without text keeps offset -1, stored as four 0xFF bytes, and length 0.
      int32_t offset = -1;
      uint16_t length = 0;
      if (Texts[t]) {
        const Bytes packed = Pack(*Texts[t]);
        // Texts are appended after the index, so each offset is the file size just before its own
        // text.
        offset = static_cast<int32_t>(file.size());
        length = static_cast<uint16_t>(packed.size());
        file.insert(file.end(), packed.begin(), packed.end());
      }
      for (int i = 0; i < 4; ++i)
        file[directory + t * 6 + i] =
            static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * i));
      file[directory + t * 6 + 4] = length & 0xFF;
      file[directory + t * 6 + 5] = length >> 8;
    }
    return file;
  }
};

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A reference is code 4, the target as a little-endian word, code 5, the text, and a closing 5.
// Ref(256, "far") starts 4, 0, 1, 5.
Bytes Ref(uint16_t topic, const std::string& text) {
  return Join({{4, static_cast<uint8_t>(topic & 0xFF), static_cast<uint8_t>(topic >> 8), 5},
               Text(text),
               {5}});
}

// The visible text of a line and the styles of its spans, for comparing.
std::string LineText(const HelpLine& line) {
  std::string out;
  for (const HelpSpan& span : line.Spans) out += span.Text;
  return out;
}

// EXPECT rather than ASSERT, so a failed parse is reported and the caller still receives the
// object.
HelpFile Parsed(const Bytes& bytes) {
  HelpFile file;
  EXPECT_EQ(file.Parse(bytes), kHelpOk);
  return file;
}

TEST(HelpFileTest, ReadsHeaderNamesAndIndexOrder) {
  HelpFileBuilder b;
  b.Add("Browse", Text(std::string("hello") + '\0'));
  b.Add("A name of eleven", std::nullopt);  // longer than the 11-character slot
  b.Add("Edit", Text(std::string("x") + '\0'));
  // All three words are written since n is 3, but IndexOrder must leave out 9, which names no
  // topic.
  b.Index = {3, 9, 1};  // there is no topic 9
  const HelpFile file = Parsed(b.Build());
  EXPECT_EQ(file.TopicCount(), 3);
  EXPECT_EQ(file.MaxTextSize(), 500);
  EXPECT_EQ(file.NameSize(), 12);
  EXPECT_EQ(file.Width(), 60);
  EXPECT_EQ(file.CharTable()[2], 'e');
  EXPECT_EQ(file.TopicName(1), "Browse");
  // Only the 11 characters that fit in the slot come back, even though the length byte says 16.
  EXPECT_EQ(file.TopicName(2), "A name of e");
  // Topic numbers start at 1, so 0 and any number above the count name nothing.
  EXPECT_EQ(file.TopicName(0), "");
  EXPECT_EQ(file.TopicName(4), "");
  EXPECT_EQ(file.IndexOrder(), (std::vector<uint16_t>{3, 1}));
}

TEST(HelpFileTest, IndexListsNoMoreThanTheHeaderSaysNorMoreThanTheTopics) {
  HelpFileBuilder b;
  b.Add("One", Text(std::string("a") + '\0'));
  b.Add("Two", Text(std::string("a") + '\0'));
  b.Index = {2, 1};
  // With a count of 1, only the first index word is read.
  b.IndexCount = 1;
  EXPECT_EQ(Parsed(b.Build()).IndexOrder(), (std::vector<uint16_t>{2}));
  // A count of 900 is capped by the two topics, so both words are read and no more.
  b.IndexCount = 900;
  EXPECT_EQ(Parsed(b.Build()).IndexOrder(), (std::vector<uint16_t>{2, 1}));
}

TEST(HelpFileTest, ExpandsTableCodesAndLiterals) {
  HelpFileBuilder b;
  // 'Z', 0xE4 and '!' are not in the table and travel as literals.
  const Bytes text = Join({Text("Zeta \xE4 sent!"), {0}});
  b.Add("T", text);
  const HelpFile file = Parsed(b.Build());
  std::optional<Bytes> expanded = file.ExpandedText(1);
  ASSERT_TRUE(expanded);
  // The padding nibble can add a byte after the end code, so only the prefix is compared.
  ASSERT_GE(expanded->size(), text.size());
  EXPECT_EQ(Bytes(expanded->begin(), expanded->begin() + text.size()), text);
  std::optional<HelpTopicText> topic = file.Topic(1);
  ASSERT_TRUE(topic);
  ASSERT_EQ(topic->Pages.size(), 1u);
  ASSERT_EQ(topic->Pages[0].Lines.size(), 1u);
  EXPECT_EQ(LineText(topic->Pages[0].Lines[0]), "Zeta \xE4 sent!");
}

TEST(HelpFileTest, LinesPagesMarksAndCrossReferences) {
  HelpFileBuilder b;
  // Page 1: "a" [mark 1 "b" [mark 2 "c"] "d"] ; line end ; a reference to topic 2 right before
  // the page end. Page 2 begins with a reference to topic 256, whose number holds a 0 byte.
  b.Add("T", Join({Text("a"),
                   {1},
                   Text("b"),
                   {2},
                   Text("c"),
                   {2},
                   Text("d"),
                   {1},
                   {13},
                   Ref(2, "to two"),
                   {12},
                   Ref(256, "far"),
                   Text(" tail"),
                   {0},
                   Text("ignored")}));
  // Topic 2 exists so that the reference to it has a target.
  b.Add("Two", Text(std::string("x") + '\0'));
  const std::optional<HelpTopicText> topic = Parsed(b.Build()).Topic(1);
  ASSERT_TRUE(topic);
  ASSERT_EQ(topic->Pages.size(), 2u);
  const auto& line1 = topic->Pages[0].Lines[0].Spans;
  // The first code 1 opens a Mark1 span and the second 1 closes it. The pair of 2s nested inside
  // makes "c" Mark2, and "d" falls back to Mark1.
  ASSERT_EQ(line1.size(), 4u);
  EXPECT_EQ(line1[0].Style, HelpStyle::Text);
  EXPECT_EQ(line1[1].Style, HelpStyle::Mark1);
  EXPECT_EQ(line1[1].Text, "b");
  EXPECT_EQ(line1[2].Style, HelpStyle::Mark2);
  EXPECT_EQ(line1[3].Style, HelpStyle::Mark1);
  EXPECT_EQ(line1[3].Text, "d");
  // Code 13 ends the first line. The reference becomes one CrossRef span carrying its target and
  // its text.
  const auto& line2 = topic->Pages[0].Lines[1].Spans;
  ASSERT_EQ(line2.size(), 1u);
  EXPECT_EQ(line2[0].Style, HelpStyle::CrossRef);
  EXPECT_EQ(line2[0].Target, 2);
  EXPECT_EQ(line2[0].Text, "to two");
  // Code 12 starts page 2. The 0 byte inside 256's number is read as part of the reference rather
  // than as the end code, and the real 0 after " tail" stops reading.
  const auto& page2 = topic->Pages[1].Lines[0].Spans;
  ASSERT_EQ(page2.size(), 2u);
  EXPECT_EQ(page2[0].Target, 256);
  EXPECT_EQ(page2[0].Text, "far");
  EXPECT_EQ(page2[1].Text, " tail");
}

TEST(HelpFileTest, MarksNestSixDeep) {
  // Codes 1, 2 and 3 open marks and the same code closes each one, innermost first. Six open at
  // once are accepted; a seventh makes ParseTopicText fail.
  Bytes six = {1, 2, 3, 1, 2, 3};
  Bytes text = Join({six, Text("deep"), {3, 2, 1, 3, 2, 1}, Text("flat"), {0}});
  EXPECT_TRUE(ParseTopicText(text));
  Bytes seven = Join({six, {1}, Text("x"), {0}});
  EXPECT_FALSE(ParseTopicText(seven));
}

// A case that opens but leaves topicShown false expects Topic(1) alone to be refused, not the
// whole file.
struct DamageCase {
  const char* what;
  std::function<void(Bytes&, const HelpFileBuilder&)> damage;
  int openResult;           // what Parse gives
  bool topicShown = false;  // whether topic 1 still shows
};

TEST(HelpFileTest, DamagedFilesGiveTheirMessageOrShowNothing) {
  HelpFileBuilder b;
  b.Add("One", Join({Text("one "), Ref(2, "two"), {0}}));
  b.Add("Two", Text(std::string("two") + '\0'));
  b.Index = {1, 2};
  auto setLong = [](Bytes& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // This is topic 1's directory entry: 28 header bytes plus two 12-byte names put it at 52.
  const size_t dir = b.DirectoryAt();
  const DamageCase cases[] = {
      {"intact", [](Bytes&, const HelpFileBuilder&) {}, kHelpOk, true},
      {"short header", [](Bytes& f, const HelpFileBuilder&) { f.resize(27); }, kHelpUnexpectedEnd},
      {"empty file", [](Bytes& f, const HelpFileBuilder&) { f.clear(); }, kHelpUnexpectedEnd},
      {"wrong signature", [](Bytes& f, const HelpFileBuilder&) { f[3] = '1'; }, kHelpInvalidFormat},
      {"topic count x name size past the end",
       [](Bytes& f, const HelpFileBuilder&) {
         // A topic count of 65535 times 12-byte names runs far past the end of the file.
         f[4] = 0xFF;
         f[5] = 0xFF;
       },
       kHelpUnexpectedEnd},
      {"name size past the end", [](Bytes& f, const HelpFileBuilder&) { f[10] = 0xFF; },
       kHelpUnexpectedEnd},
      {"directory offset past the end",
       [&](Bytes& f, const HelpFileBuilder&) {
         // Every offset case still opens the file, and only Topic(1) fails. The offsets tried are
         // past the end, -1, pointing into the header, and 0x80000000.
         setLong(f, dir, static_cast<uint32_t>(f.size() + 10));
       },
       kHelpOk},
      {"directory offset -1",
       [&](Bytes& f, const HelpFileBuilder&) { setLong(f, dir, 0xFFFFFFFFu); }, kHelpOk},
      {"directory offset inside the tables",
       [&](Bytes& f, const HelpFileBuilder&) { setLong(f, dir, 4); }, kHelpOk},
      {"directory offset hugely negative",
       [&](Bytes& f, const HelpFileBuilder&) { setLong(f, dir, 0x80000000u); }, kHelpOk},
      {"packed length running off the file",
       [&](Bytes& f, const HelpFileBuilder&) {
         // A packed length of 65535 reaches past the last byte of the file.
         f[dir + 4] = 0xFF;
         f[dir + 5] = 0xFF;
       },
       kHelpOk},
      {"text larger than the header allows",
       [](Bytes& f, const HelpFileBuilder&) {
         // A maximum text size of 3 is smaller than topic 1's text.
         f[6] = 3;
         f[7] = 0;
       },
       kHelpOk},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh build, so damage never carries over to the next case.
    Bytes bytes = b.Build();
    c.damage(bytes, b);
    HelpFile file;
    EXPECT_EQ(file.Parse(bytes), c.openResult);
    // A file that failed to open has no topics to query.
    if (c.openResult != kHelpOk) continue;
    EXPECT_EQ(file.Topic(1).has_value(), c.topicShown);
    // Topics 0 and 3 lie outside 1..2 and are never shown, whatever the damage.
    EXPECT_FALSE(file.Topic(0));
    EXPECT_FALSE(file.Topic(3));
  }
}

TEST(HelpFileTest, DamagedCodesShowNothing) {
  const struct {
    const char* what;
    Bytes text;
  } cases[] = {
      {"cross-reference without its closing code", Join({{4, 2, 0, 5}, Text("never closed"), {0}})},
      {"cross-reference cut off in its number", Bytes{4, 2}},
      {"cross-reference number not followed by the text code",
       Join({{4, 2, 0}, Text("x"), {5, 0}})},
      {"line end inside a cross-reference",
       Join({{4, 2, 0, 5}, Text("a"), {13}, Text("b"), {5, 0}})},
      {"mark inside a cross-reference", Join({{4, 2, 0, 5, 1}, Text("a"), {1, 5, 0}})},
      {"stray reference-text code", Join({Text("a"), {5}, Text("b"), {0}})},
      {"marks seven deep", Join({{1, 2, 1, 2, 1, 2, 3}, Text("x"), {0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each stream is rejected both on its own and inside a file, where topic 2 gives the reference
    // a real target.
    EXPECT_FALSE(ParseTopicText(c.text));
    HelpFileBuilder b;
    b.Add("T", c.text);
    b.Add("Two", Text(std::string("x") + '\0'));
    EXPECT_FALSE(Parsed(b.Build()).Topic(1));
  }
}

TEST(HelpFileTest, NibbleStreamBrokenInsideALiteralShowsNothing) {
  HelpFileBuilder b;
  b.Add("T", Text("a"));
  // Text "a" is code 4 plus a padding nibble 0, which makes the single byte 0x04.
  Bytes bytes = b.Build();
  // The text is one byte: code 15 then one nibble of the literal; the second is missing.
  bytes.back() = 0x1F;
  // In 0x1F the low nibble 15 starts a literal and the high nibble 1 is its first half.
  EXPECT_FALSE(Parsed(bytes).Topic(1));
}

TEST(HelpFileTest, TextWithoutEndCodeEndsWithItsBytes) {
  HelpFileBuilder b;
  b.Add("T", Text("eat"));
  const std::optional<HelpTopicText> topic = Parsed(b.Build()).Topic(1);
  ASSERT_TRUE(topic);
  // "eat" is codes 2, 4, 3 plus a padding 0, stored as bytes 0x42 0x03. Only the first three
  // characters are compared.
  EXPECT_EQ(LineText(topic->Pages[0].Lines[0]).substr(0, 3), "eat");
}

TEST(HelpFileTest, LoadingReportsFileSystemErrors) {
  test::TempDir dir;
  HelpFile file;
  // The same HelpFile object is reused for every load below. A missing path gives kHelpNotFound.
  EXPECT_EQ(LoadHelpFile(dir.File("VUVIVUDA.HLP"), file), kHelpNotFound);
  std::filesystem::create_directory(dir.File("VUVIVUDA.HLP"));
  // A directory of that name gives 5, not kHelpNotFound.
  EXPECT_EQ(LoadHelpFile(dir.File("VUVIVUDA.HLP"), file), 5);
  // A pipe of that name is refused at once rather than waited on.
  ASSERT_EQ(mkfifo(dir.File("PIPE.HLP").c_str(), 0600), 0);
  EXPECT_EQ(LoadHelpFile(dir.File("PIPE.HLP"), file), 5);
  HelpFileBuilder b;
  b.Add("T", Text(std::string("at") + '\0'));
  dir.Write("GOOD.HLP", b.Build());
  EXPECT_EQ(LoadHelpFile(dir.File("GOOD.HLP"), file), kHelpOk);
  EXPECT_EQ(file.TopicName(1), "T");
  dir.Write("BAD.HLP", Text("TPH1 and more bytes than a header holds"));
  // A file that exists but has the wrong signature reports the format error through the load.
  EXPECT_EQ(LoadHelpFile(dir.File("BAD.HLP"), file), kHelpInvalidFormat);
}

}  // namespace
}  // namespace vuvi
