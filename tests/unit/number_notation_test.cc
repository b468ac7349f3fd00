// SPDX-License-Identifier: MIT
#include "format/number_notation.h"

#include <gtest/gtest.h>

#include <string>

namespace korva {
namespace {

const std::int32_t kMin = -2147483647 - 1;

TEST(ReadNumber, NotationsAndRounding) {
  struct Case {
    std::string text;
    std::int32_t value;
  } cases[] = {
      // Plain decimals, signs and where reading stops.
      {"123", 123},
      {"+42", 42},
      {"-7", -7},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"12abc", 12},
      {"12 34", 12},
      {"\"12\"", 0},
      {"1.2.3", 1},
      {"0042", 42},
      {" 5", 0},  // a blank is not part of the notation
      // Halves go to the even neighbour; the comparison with one half is
      // exact however many digits follow.
      {"0.5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"3.5", 4},
      {"123.5", 124},
      {"124.5", 124},
      {"-2.5", -2},
      {"-3.5", -4},
      {"-0.5", 0},
      {".5", 0},
      {"2.50000000000000000001", 3},
      {"2.49999999999999999999", 2},
      {"1.00000000000000000001", 1},
      {"0.99999999999999999999", 1},
      {"2.5000000000000000000000000", 2},
      {"0.05", 0},
      {"0.51", 1},
      // Exponents, all four letters, signs, and no digits after the letter.
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D3", 1000},
      {"1d3", 1000},
      {"25E-1", 2},
      {"35e-1", 4},
      {"1.5E+1", 15},
      {"12E", 12},
      {"12E+", 12},
      {"1E-9999999999999999999999", 0},
      {"0E9999999999999999999999", 0},
      {"0.000000005E9", 5},
      {"123456789012E-3", 123456789},
      // Whole numbers of up to nine digits are read directly; from ten
      // digits on, or with anything after them, the general way.
      {"999999999", 999999999},
      {"-999999999", -999999999},
      {"+000000001", 1},
      {"-0", 0},
      {"+", 0},
      {"1234567890", 1234567890},
      {"12345678.5", 12345678},
      {"123456789E1", 1234567890},
      {"-000000000000", 0},
      // The 32-bit range and what lies outside it.
      {"2147483647", 2147483647},
      {"-2147483648", kMin},
      {"2147483648", kMin},
      {"-2147483649", kMin},
      {"2147483647.4", 2147483647},
      {"2147483647.5", kMin},
      {"-2147483648.5", kMin},  // rounds to the even -2147483648
      {"-2147483648.6", kMin},
      {"99999999999999999999999999", kMin},
      {"1E10", kMin},
      {"1E9999999999999999999999", kMin},
      {"-1E9999999999999999999999", kMin},
      // "&" notations.
      {"&H1F", 31},
      {"&hff", 255},
      {"&B101", 5},
      {"&b2", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&q17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&8", 0},
      {"&", 0},
      {"&H", 0},
      {"&X12", 0},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", kMin},
      {"&HFFFFFFFFFFFFFFFFFFFFFFFF", kMin},
      {"-&H10", 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = 99;
    ReadNumber(c.text, value);
    EXPECT_EQ(value, c.value) << "text: " << c.text;
  }
}

TEST(ReadNumber, LongInputsEndPromptly) {
  std::int32_t value = 99;
  ReadNumber("1E" + std::string(100000, '9'), value);
  EXPECT_EQ(value, kMin);
  ReadNumber("0." + std::string(100000, '0') + "1E100002", value);
  EXPECT_EQ(value, 10);
  ReadNumber(std::string(100000, '0') + "7", value);
  EXPECT_EQ(value, 7);
  // Header field 15 has no length limit: an exponent of eight digits can
  // still be undone by the digits in front of it.
  ReadNumber("5" + std::string(10000000, '0') + "E-10000000", value);
  EXPECT_EQ(value, 5);
  ReadNumber("0." + std::string(10000000, '0') + "32E10000002", value);
  EXPECT_EQ(value, 32);
}

}  // namespace
}  // namespace korva
