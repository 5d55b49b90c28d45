#include "support/windows_argument.h"

#include <gtest/gtest.h>

namespace keymoor::support {
namespace {

TEST(WindowsArgument, QuotesTextAsExactlyOneArgument) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"https://example.org/a b", R"("https://example.org/a b")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\path\)", R"("C:\path\\")"},       // backslashes before the closing quote double
      {R"(a\"b)", R"("a\\\"b")"},              // a run before an inner quote doubles, plus one
      {R"(a\\b)", R"("a\\b")"},                // runs elsewhere stay as they are
      {R"(\\server\share\)", R"("\\server\share\\")"},
      {R"(x\\\"y)", R"("x\\\\\\\"y")"},
      {"tab\there & | > <", "\"tab\there & | > <\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quote_windows_argument(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace keymoor::support
