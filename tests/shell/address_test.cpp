/*
 * Checks how the server address is read, from plain text functions up to the live line edit.
 * FilterChars reduces a text to allowed characters and PortOfText turns leading digits into a
 * 16-bit port. ParseServerAddress sets ServerHost and ServerPort from the form's field, then
 * writes the result back into that field. Tests that touch the field run on the TShell fixture.
 */
#include <QTest>

#include "shell/form.h"
#include "shell_fixture.h"

namespace {

TEST(FilterChars, KeepsSetMembersOfTheFirstMaxLengthCharacters) {
  // Max counts input characters, not kept ones: "a1b2c3" with 4 is cut to "a1b2" first. The \xE9
  // literal is split because a hex escape would swallow the 1 after it.
  struct {
    std::string Text;
    uint8_t Max;
    std::string Kept;
  } const cases[] = {
      {"127.0.0.1:10666", 21, "127.0.0.1:10666"},
      {"a1b2c3", 4, "12"},  // characters after position 4 are dropped whatever they are
      {"host 10.0.0.7 : 99x", 21, "10.0.0.7:99"},
      {"", 21, ""},
      {"1234567890123456789012345", 21, "123456789012345678901"},
      {"\xE9"
       "1\xFF",
       21, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterChars(c.Text, c.Max, AddressChars), c.Kept) << c.Text;
  EXPECT_EQ(FilterChars("abcabc", 255, CharSetOf("b")), "bb");
}

TEST(PortOfText, ReadsLeadingDigitsWithTheCutOffModulo65536) {
  // The port is the low 16 bits of the number read: 70000 - 65536 = 4464, and 214748365 leaves
  // 52429.
  struct {
    std::string Text;
    uint16_t Port;
  } const cases[] = {
      {"10666", 10666},
      {"80.5", 80},
      {"70000", 4464},
      {"", 0},
      {".5", 0},
      {"65536", 0},
      {"2147483649", static_cast<uint16_t>(2147483649u % 65536u)},   // 214748364 then one more
      {"21474836499", static_cast<uint16_t>(2147483649u % 65536u)},  // above: the rest is dropped
      {"2147483659", static_cast<uint16_t>(214748365u % 65536u)},    // 214748365 takes no digit
  };
  for (const auto& c : cases) EXPECT_EQ(PortOfText(c.Text), c.Port) << c.Text;
}

TEST_F(TShell, ParseServerAddressSplitsHostAndPortAndWritesTheFieldBack) {
  // The first colon ends the host; later ones vanish from the port, so "5:6" reads as 56. Without
  // a colon the port is 0.
  struct {
    std::string Field;
    std::string Host;
    uint16_t Port;
    std::string After;
  } const cases[] = {
      {"127.0.0.1:10666", "127.0.0.1", 10666, "127.0.0.1:10666"},
      {"1.2.3.4:5:6", "1.2.3.4", 56, "1.2.3.4:56"},
      {"1.2.3.4:80.5", "1.2.3.4", 80, "1.2.3.4:80"},
      {"1.2.3.4:70000", "1.2.3.4", 4464, "1.2.3.4:4464"},
      {"10.0.0.1", "10.0.0.1", 0, "10.0.0.1:0"},
      {"", "", 0, ":0"},
      {"127.000.000.001:1", "127.000.000.001", 1, "127.000.000.001:1"},
      // The written-back text grows past the field's 21 characters and is cut.
      {"123456789012345678901", "123456789012345678901", 0, "123456789012345678901"},
  };
  for (const auto& c : cases) {
    form->Edit1->setText(QString::fromStdString(c.Field));
    ParseServerAddress();
    EXPECT_EQ(ServerHost, c.Host) << c.Field;
    EXPECT_EQ(ServerPort, c.Port) << c.Field;
    EXPECT_EQ(form->Edit1->text().toStdString(), c.After) << c.Field;
  }
}

TEST_F(TShell, AddressFieldDropsTypedAndPastedNonAddressCharacters) {
  QLineEdit* edit = form->Edit1;
  EXPECT_EQ(edit->text(), "127.0.0.1:10666");
  EXPECT_EQ(edit->maxLength(), 21);
  EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << "not a tab stop";
  edit->setCursorPosition(3);
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(edit->text(), "127.0.0.1:10666") << "a letter leaves the field as it was";
  // Setting the whole text again would send the cursor to the end, and the 9 typed next would land
  // there.
  EXPECT_EQ(edit->cursorPosition(), 3);
  QTest::keyClicks(edit, "9");
  EXPECT_EQ(edit->text(), "1279.0.0.1:10666");

  edit->clear();
  edit->insert("ab 10.0.0.7 : 99x");  // as a paste does
  EXPECT_EQ(edit->text(), "10.0.0.7:99");
}

}  // namespace
