// The document part of a tiled window's title, shortened for its title bar:
// the middle goes, and what stays tells the documents apart.
#include "models/WindowTitle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character, the ellipsis too, 6 pixels wide.
int Width(const std::string& text) {
  int characters = 0;
  for (unsigned char c : text)
    characters += (c & 0xC0) != 0x80;
  return 6 * characters;
}

std::string Shown(const std::string& name, const std::vector<std::string>& others, int characters) {
  return ShortenDocumentName(name, others, 6 * characters, Width);
}

const std::string E = kTitleEllipsis;

TEST(WindowTitle, KeepsWhatTellsTheDocumentsApart) {
  const std::vector<std::string> session = {"opx141spl_session_2023_03.qel", "opx141spl_session_2023_04.qel",
                                            "opx141spl_session_2023_05.qel", "physiology.smr",
                                            "opx141spl_left_cortex.qel"};
  const struct {
    std::string name;
    int room;
    std::string shown;
  } cases[] = {
      // Room for all of it.
      {"physiology.smr", 14, "physiology.smr"},
      // Even head and tail where that tells them apart.
      {"physiology.smr", 6, "phy" + E + "mr"},
      // The sessions differ near their ends: the tail takes the room.
      {"opx141spl_session_2023_03.qel", 10, "opx1" + E + "3.qel"},
      {"opx141spl_session_2023_04.qel", 10, "opx1" + E + "4.qel"},
      {"opx141spl_session_2023_04.qel", 6, E + "4.qel"},
      {"opx141spl_left_cortex.qel", 10, "opx1" + E + "x.qel"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> others;
    for (const std::string& name : session)
      if (name != c.name)
        others.push_back(name);
    const std::string shown = Shown(c.name, others, c.room);
    EXPECT_EQ(shown, c.shown) << c.name << " in " << c.room << " characters";
    EXPECT_LE(Width(shown), 6 * c.room) << c.name;
  }
}

TEST(WindowTitle, ShortFormsOfOpenDocumentsDiffer) {
  const std::vector<std::string> names = {"Hreflex_15_02.smr", "Hreflex_15_03.smr", "Hreflex_16_02.smr",
                                          "16sp_lfp_with_2coords.qel", "physiology.smr"};
  for (int room = 3; room <= 12; ++room) {
    std::vector<std::string> shown;
    for (const std::string& name : names) {
      std::vector<std::string> others;
      for (const std::string& other : names)
        if (other != name)
          others.push_back(other);
      shown.push_back(Shown(name, others, room));
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_NE(shown[i], shown[j]) << "in " << room << " characters";
  }
}

TEST(WindowTitle, TooNarrowKeepsTheShortestThatTellsApartAndNeverCutsACharacter) {
  // Too narrow for any short form that tells the two apart: the narrowest
  // that does, though it is wider.
  EXPECT_EQ(Shown("session_2023_03.qel", {"session_2023_04.qel"}, 3), E + "3.qel");
  // Told apart by its head alone where the tails are the same.
  EXPECT_EQ(Shown("ab.qel", {"ab_x.qel", "abqel"}, 4), "ab." + E);
  // A name that is another's head and tail cannot be told apart by them:
  // the even short form.
  EXPECT_EQ(Shown("ab.qel", {"ab.qel_ab.qel"}, 4), "ab" + E + "l");
  // Characters of more than one byte stay whole.
  const std::string name = "Ma\xC3\x9F" "e_\xC3\xA4\xC3\xB6\xC3\xBC_01.qel";
  const std::string shown = Shown(name, {"Ma\xC3\x9F" "e_\xC3\xA4\xC3\xB6\xC3\xBC_02.qel"}, 8);
  EXPECT_EQ(shown, "Ma" + E + "1.qel");
}

} // namespace
