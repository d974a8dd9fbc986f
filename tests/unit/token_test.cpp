#include <gtest/gtest.h>

#include "lexer/token.h"

namespace basic {
namespace {

TEST(TokenTypeName, NamesEveryTypeByItsEnumerator) {
  EXPECT_EQ(token_type_name(20), "LB_TOKEN_STMT_IF");
  EXPECT_EQ(token_type_name(57), "LB_TOKEN_RELOP_NOT_EQUAL3");
}

}  // namespace
}  // namespace basic
