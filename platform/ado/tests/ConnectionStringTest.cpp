/*
 * Checks the connection string parser together with the quoting that feeds it: values must come
 * back exactly, and malformed text must give no result at all.
 */
#include <gtest/gtest.h>

#include "ado/ConnectionString.h"

using ado::findConnectionValue;
using ado::parseConnectionString;
using ado::quoteConnectionValue;

// Every value survives quoting and parsing unchanged, and cannot add properties of its own.
TEST(ConnectionString, QuotedValuesRoundTripWithoutInjectingProperties) {
  const char* values[] = {
      "C:\\data\\audit.mdb",
      "C:\\a;Provider=Evil;b.mdb",
      "pass;word",
      "with \"double\" quotes",
      "it's",
      "both ' and \" quotes;",
      " leading blank",
      "'starts quoted'",
      "x=y",
      "",
  };
  for (const char* v : values) {
    // The same value goes in twice, once in the middle and once at the end. If the semicolons in
    // "C:\a;Provider=Evil;b.mdb" split it, there would be more than three pairs or a different
    // Provider.
    std::string text = "Provider=SQLite3;Data Source=" + quoteConnectionValue(v) +
                       ";Jet OLEDB:Database Password=" + quoteConnectionValue(v) + ";";
    auto pairs = parseConnectionString(text);
    ASSERT_TRUE(pairs) << text;
    EXPECT_EQ(pairs->size(), 3u) << text;
    EXPECT_EQ(findConnectionValue(*pairs, "data source"), v) << text;
    EXPECT_EQ(findConnectionValue(*pairs, "Jet OLEDB:Database Password"), v) << text;
    EXPECT_EQ(findConnectionValue(*pairs, "Provider"), "SQLite3") << text;
  }
}

TEST(ConnectionString, PlainTextParsesAndMalformedTextIsRefused) {
  auto pairs = parseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source= C:\\x.mdb ;");
  ASSERT_TRUE(pairs);
  // Names match in any case, and blanks around an unquoted value are dropped.
  EXPECT_EQ(findConnectionValue(*pairs, "DATA SOURCE"), "C:\\x.mdb");
  EXPECT_FALSE(findConnectionValue(*pairs, "User ID"));

  // Refused are a quote left open, text after a closing quote, and a name without an equals sign.
  EXPECT_FALSE(parseConnectionString("Data Source=\"unterminated;"));
  EXPECT_FALSE(parseConnectionString("Data Source=\"a\"b;"));
  EXPECT_FALSE(parseConnectionString("JustAName;"));
}
