/*
 * Shows help topics in a popup: a Viewer loads a topic, or the index it builds from the file's
 * IndexOrder, into Shown, a title plus screen pages of at most kRows lines, then loops Draw,
 * IdleKeyWait and Act until Esc. Place holds the topic, page and chosen cross-reference; Follow
 * pushes the place it leaves onto way_back_ only when the target loads, and Back pops places until
 * one loads. Draw rebuilds refs_ from the page on screen before every key, so Tab, Enter and
 * clicks act on what is shown.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/output.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

namespace {

// Both sets are in ColourRole order: frame, text, title, chosen and other cross-references, then
// the three marks.
constexpr HelpColourSet kColourSet = {0x70, 0x70, 0x1F, 0x0E, 0x7E, 0x7B, 0x7F, 0x7A};
constexpr HelpColourSet kMonochromeSet = {0x0F, 0x07, 0x70, 0x70, 0x09, 0x0F, 0x0F, 0x0F};
enum ColourRole { kFrame, kText, kTitle, kChosenRef, kOtherRef, kMark1, kMark2, kMark3 };

// The window: column 2, rows 2 to 23; its right edge from the file's width byte.
constexpr int kLeft = 2;
constexpr int kTop = 2;
constexpr int kBottom = 23;
constexpr int kRows = kBottom - kTop - 1;  // text rows inside the frame
constexpr int kNarrowest = 24;
constexpr int kMaxIndexColumns = 2;
// The topic number that stands for the index in the way back.
constexpr uint16_t kIndexView = 0;

using ScreenPageLines = std::vector<HelpLine>;

// What the window shows: a title and screen pages of at most kRows lines.
struct Shown {
  std::string Title;
  std::vector<ScreenPageLines> Pages;
};

struct Place {
  uint16_t Topic = kIndexView;
  size_t Page = 0;
  size_t Ref = 0;  // the chosen cross-reference of the page
};

// Span points into shown_, so a RefOnScreen is only good until shown_ is replaced; Draw rebuilds
// the list.
struct RefOnScreen {
  int Column;
  int Row;
  const HelpSpan* Span;
};

class Viewer {
 public:
  Viewer(Screen& screen, const HelpFile& file, const HelpColourSet& colours)
      : screen_(screen), file_(file), colours_(colours) {
    // Example: a width byte of 60 puts the right edge at column 61; a width of 10 is raised to 25,
    // and a width past the screen is held at kScreenColumns.
    right_ = std::clamp(kLeft - 1 + file.Width(), kLeft - 1 + kNarrowest, kScreenColumns);
  }

  void Run(uint16_t topic) {
    Shown first;
    // Topic 0 is no topic of the file (the index only stands in for it on the way back).
    if (topic == kIndexView || !Load(topic, first)) return;
    // The cursor is hidden while the window is up and its saved shape is put back after Esc.
    const uint16_t savedShape = screen_.CursorShape;
    SetCursorShape(screen_, kHiddenCursor);
    place_ = Place{topic, 0, 0};
    shown_ = std::move(first);
    Open();
    for (;;) {
      Draw();
      const uint16_t key = IdleKeyWait(screen_);
      if (key == key::Esc) break;
      Act(key);
    }
    ClosePopup(screen_);
    SetCursorShape(screen_, savedShape);
  }

 private:
  int TextLeft() const { return kLeft + 2; }
  int TextRight() const { return right_ - 2; }

  bool Load(uint16_t topic, Shown& out) const {
    if (topic == kIndexView) return LoadIndex(out);
    std::optional<HelpTopicText> text = file_.Topic(topic);
    if (!text) return false;
    out.Title = file_.TopicName(topic);
    for (HelpPage& page : text->Pages) {
      // A page longer than the window goes on in further screen pages.
      for (size_t at = 0; at < page.Lines.size() || at == 0; at += kRows) {
        // The at == 0 test gives an empty page one empty screen page; a page of 45 lines at 20
        // rows becomes screen pages of 20, 20 and 5 lines.
        const size_t end = std::min(page.Lines.size(), at + kRows);
        out.Pages.emplace_back(page.Lines.begin() + static_cast<std::ptrdiff_t>(at),
                               page.Lines.begin() + static_cast<std::ptrdiff_t>(end));
      }
    }
    return true;
  }

  int IndexColumns() const {
    if (file_.NameSize() <= 1) return 0;
    // Example: a width of 60 and a name size of 26 give min(2, 56 / 25) = 2 columns.
    return std::min(kMaxIndexColumns, (file_.Width() - 4) / (file_.NameSize() - 1));
  }

  // The index as pages of cross-references, filled row by row, so that Tab goes through it in
  // reading order.
  bool LoadIndex(Shown& out) const {
    const int columns = IndexColumns();
    const std::vector<uint16_t> order = file_.IndexOrder();
    if (columns <= 0 || order.empty()) return false;
    out.Title = "Help index";
    const int columnWidth = (TextRight() - TextLeft() + 1) / columns;
    const size_t perPage = static_cast<size_t>(kRows) * columns;
    for (size_t first = 0; first < order.size(); first += perPage) {
      const size_t count = std::min(perPage, order.size() - first);
      // Rows round up: 25 names in two columns need 13 rows, the last holding one name.
      const size_t rows = (count + columns - 1) / columns;
      ScreenPageLines lines(rows);
      for (size_t i = 0; i < count; ++i) {
        HelpLine& line = lines[i / columns];
        const size_t column = i % columns;
        // A name in a later column is padded with blanks out to column * columnWidth; with
        // columnWidth 28 (width 60) and a first name of 10 characters, 18 blanks go before the
        // second.
        if (column > 0) {
          size_t used = 0;
          for (const HelpSpan& span : line.Spans) used += span.Text.size();
          const size_t target = column * static_cast<size_t>(columnWidth);
          if (used < target)
            line.Spans.push_back(HelpSpan{HelpStyle::Text, std::string(target - used, ' '), 0});
        }
        std::string name = file_.TopicName(order[first + i]);
        if (name.empty()) name = "#" + std::to_string(order[first + i]);
        // Names are cut to one less than the column width, so at least one blank separates the
        // columns.
        name.resize(std::min(name.size(), static_cast<size_t>(columnWidth - 1)));
        line.Spans.push_back(HelpSpan{HelpStyle::CrossRef, name, order[first + i]});
      }
      out.Pages.push_back(std::move(lines));
    }
    return true;
  }

  void Open() {
    OpenPopup(screen_, kLeft, kTop, right_, kBottom, " " + shown_.Title + " ", colours_[kTitle],
              colours_[kFrame]);
  }

  // Goes to another place; false (and nothing changes) when it cannot be shown.
  bool GoTo(const Place& place) {
    Shown next;
    if (!Load(place.Topic, next)) return false;
    place_ = place;
    // A place reached through Back may name a page that no longer exists; it is held to the last
    // one, so page index 4 of a topic now three screen pages long becomes index 2.
    place_.Page = std::min(place_.Page, next.Pages.size() - 1);
    shown_ = std::move(next);
    ClosePopup(screen_);
    Open();
    return true;
  }

  uint8_t StyleAttr(HelpStyle style) const {
    switch (style) {
      case HelpStyle::Mark1:
        return colours_[kMark1];
      case HelpStyle::Mark2:
        return colours_[kMark2];
      case HelpStyle::Mark3:
        return colours_[kMark3];
      case HelpStyle::CrossRef:
        return colours_[kOtherRef];
      default:
        return colours_[kText];
    }
  }

  // Draws the page and notes where its cross-references stand.
  void Draw() {
    screen_.TextAttr = colours_[kText];
    ClearWindow(screen_);
    refs_.clear();
    const ScreenPageLines& lines = shown_.Pages[place_.Page];
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kRows); ++i) {
      const int row = kTop + 1 + static_cast<int>(i);
      int column = TextLeft();
      for (const HelpSpan& span : lines[i].Spans) {
        // Spans are cut at the right text edge; a span that starts past it is neither drawn nor
        // listed.
        const int room = TextRight() - column + 1;
        if (room <= 0) break;
        const std::string text = span.Text.substr(0, static_cast<size_t>(room));
        if (span.Style == HelpStyle::CrossRef && !text.empty())
          refs_.push_back({column, row, &span});
        WriteAt(screen_, column, row, StyleAttr(span.Style), text);
        column += static_cast<int>(text.size());
      }
    }
    // After a page change or a Back, a remembered choice past this page's references falls back to
    // the first.
    if (place_.Ref >= refs_.size()) place_.Ref = 0;
    if (!refs_.empty()) {
      const RefOnScreen& chosen = refs_[place_.Ref];
      const std::string text =
          chosen.Span->Text.substr(0, static_cast<size_t>(TextRight() - chosen.Column + 1));
      WriteAt(screen_, chosen.Column, chosen.Row, colours_[kChosenRef], text);
    }
    DrawFooter();
  }

  // Page number and keys in the bottom frame line, as far as they fit.
  void DrawFooter() {
    const int inner = right_ - kLeft - 1;
    std::string pages;
    if (shown_.Pages.size() > 1) {
      pages =
          " " + std::to_string(place_.Page + 1) + "/" + std::to_string(shown_.Pages.size()) + " ";
    }
    constexpr std::string_view kKeys[] = {
        " F1 Index  Tab Next  Enter Go to  BkSp Back  PgDn/PgUp  Esc Exit ",
        " F1 Index  Enter Go to  BkSp Back  Esc Exit ", " Esc Exit "};
    // The first key list that fits beside the page count with two spare cells is shown; at right
    // edge 25, inner is 22 and only " Esc Exit " fits next to " 1/3 " (10 + 5 + 2 = 17).
    for (std::string_view keys : kKeys) {
      if (static_cast<int>(keys.size() + pages.size()) + 2 <= inner) {
        WriteAt(screen_, kLeft + 2, kBottom, colours_[kFrame], keys);
        break;
      }
    }
    if (!pages.empty()) {
      WriteAt(screen_, right_ - 1 - static_cast<int>(pages.size()), kBottom, colours_[kFrame],
              pages);
    }
  }

  void Act(uint16_t key) {
    switch (key) {
      case key::PgDn:
        if (place_.Page + 1 < shown_.Pages.size()) SetPage(place_.Page + 1);
        break;
      case key::PgUp:
        if (place_.Page > 0) SetPage(place_.Page - 1);
        break;
      case key::Home:
      case key::CtrlHome:
      case key::CtrlPgUp:
        SetPage(0);
        break;
      case key::End:
      case key::CtrlEnd:
      case key::CtrlPgDn:
        SetPage(shown_.Pages.size() - 1);
        break;
      case key::Tab:
      case key::Right:
      case key::Down:
        // Choosing wraps: with three references, Tab from the third goes to the first, and
        // Shift-Tab from the first, (0 + 3 - 1) % 3, to the third.
        if (!refs_.empty()) place_.Ref = (place_.Ref + 1) % refs_.size();
        break;
      case key::ShiftTab:
      case key::Left:
      case key::Up:
        if (!refs_.empty()) place_.Ref = (place_.Ref + refs_.size() - 1) % refs_.size();
        break;
      case key::Enter:
        if (!refs_.empty()) Follow(refs_[place_.Ref].Span->Target);
        break;
      case key::Backspace:
      case key::AltB:
        Back();
        break;
      case key::F1:
        // On the index F1 does nothing; if the index cannot be built, Follow leaves everything as
        // it was.
        if (place_.Topic != kIndexView) Follow(kIndexView);
        break;
      case key::Mouse:
        FollowClicked();
        break;
      default:
        break;
    }
  }

  // A click on a cross-reference follows it, as choosing it and Enter would.
  void FollowClicked() {
    for (size_t i = 0; i < refs_.size(); ++i) {
      const RefOnScreen& ref = refs_[i];
      const int length =
          std::min(static_cast<int>(ref.Span->Text.size()), TextRight() - ref.Column + 1);
      if (ClickedIn(screen_, key::Mouse, ref.Column, ref.Row, ref.Column + length - 1, ref.Row)) {
        place_.Ref = i;
        Follow(ref.Span->Target);
        return;
      }
    }
  }

  void SetPage(size_t page) {
    if (page == place_.Page) return;
    place_.Page = page;
    place_.Ref = 0;
  }

  // The place left is saved only when the target loads, so a topic with no text changes neither
  // the screen nor the way back.
  void Follow(uint16_t topic) {
    const Place from = place_;
    if (GoTo(Place{topic, 0, 0})) way_back_.push_back(from);
  }

  // Places that no longer load are dropped and the next older one is tried; with an empty way back
  // the key does nothing.
  void Back() {
    while (!way_back_.empty()) {
      const Place to = way_back_.back();
      way_back_.pop_back();
      if (GoTo(to)) return;
    }
  }

  Screen& screen_;
  const HelpFile& file_;
  const HelpColourSet& colours_;
  int right_ = kScreenColumns;
  Shown shown_;
  Place place_;
  std::vector<Place> way_back_;
  std::vector<RefOnScreen> refs_;
};

}  // namespace

HelpColourSet HelpColours(const Screen& screen) {
  return screen.IsColour() ? kColourSet : kMonochromeSet;
}

void ShowHelpTopic(Screen& screen, const HelpFile& file, uint16_t topic,
                   const HelpColourSet& colours) {
  // Each call gets a fresh Viewer, so the way back starts empty every time help is opened.
  Viewer(screen, file, colours).Run(topic);
}

}  // namespace vuvi
