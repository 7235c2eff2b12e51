// The function namespace: lookup rules, slots, calls, and the table of built-ins.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "expr/uDParser.h"
#include "expr/uNamespace.h"

namespace {

struct TBuiltIn {
  const char* name;
  const char* group;
  // -1 marks a function that takes a variable number of arguments.
  int argCount;
};

// The test compares names in this exact spelling although lookup ignores case, so a change of case
// in a registered name shows up as a failure.
const TBuiltIn BuiltIns[] = {
    {"x", "Variable", 0},
    {"IfElse", "Conditional Tests", 3},
    {"Equal", "Arithmetic", 2},      {"Greater", "Arithmetic", 2}, {"Less", "Arithmetic", 2},
    {"GreaterOrEqual", "Arithmetic", 2}, {"LessOrEqual", "Arithmetic", 2}, {"E", "Arithmetic", 0},
    {"neg", "Arithmetic", 1},        {"inv", "Arithmetic", 1},     {"plus", "Arithmetic", 2},
    {"minus", "Arithmetic", 2},      {"mul", "Arithmetic", 2},     {"div", "Arithmetic", 2},
    {"mod", "Arithmetic", 2},        {"power", "Arithmetic", 2},   {"log", "Arithmetic", 2},
    {"ln", "Arithmetic", 1},         {"sqr", "Arithmetic", 1},     {"sqrt", "Arithmetic", 1},
    {"trunc", "Arithmetic", 1},      {"floor", "Arithmetic", 1},   {"round", "Arithmetic", 1},
    {"ceil", "Arithmetic", 1},       {"frac", "Arithmetic", 1},    {"abs", "Arithmetic", 1},
    {"not", "Arithmetic", 1},        {"inc", "Arithmetic", 1},     {"dec", "Arithmetic", 1},
    {"exp", "Arithmetic", 1},        {"fact", "Arithmetic", 1},    {"gamma", "Arithmetic", 1},
    {"C", "Physics", 0},             {"Gravity", "Physics", -1},
    {"false", "Logic", 0},           {"true", "Logic", 0},         {"shl", "Logic", -1},
    {"shr", "Logic", -1},            {"and", "Logic", -1},         {"or", "Logic", -1},
    {"nor", "Logic", -1},            {"xor", "Logic", -1},         {"xnor", "Logic", -1},
    {"PI", "Goniometic", 0},         {"Sin", "Goniometic", 1},     {"Cos", "Goniometic", 1},
    {"Tan", "Goniometic", 1},        {"ArcSin", "Goniometic", 1},  {"ArcCos", "Goniometic", 1},
    {"Sinh", "Goniometic", 1},       {"Cosh", "Goniometic", 1},    {"Tanh", "Goniometic", 1},
    {"ArcSinh", "Goniometic", 1},    {"ArcCosh", "Goniometic", 1}, {"ArcTanh", "Goniometic", 1},
    {"Avg", "Statistics", -1},       {"AvgG", "Statistics", -1},   {"AvgH", "Statistics", -1},
    {"Count", "Statistics", -1},     {"Min", "Statistics", -1},    {"Max", "Statistics", -1},
    {"Skew", "Statistics", -1},      {"Sum", "Statistics", -1},    {"dx", "Statistics", -1},
    {"Variance0", "Statistics", -1}, {"ex", "Statistics", -1},     {"VarianceCoef", "Statistics", -1},
    {"Random", "Statistics", -1},
    {"Elo", "Chess", -1},            {"ArcElo", "Chess", -1},      {"EloC", "Chess", -1},
    {"EloDif", "Chess", -1},         {"EloPerfo", "Chess", -1},
};

// The table holds one function per slot, and a second name hashing to the same slot would push the
// first out. Collecting hash modulo table size in a set exposes this: two names sharing a slot
// leave the set smaller than the list.
TEST(Namespace, EveryBuiltInIsRegisteredInItsOwnSlot) {
  std::set<std::uint32_t> slots;
  for (const TBuiltIn& b : BuiltIns) {
    // A count of -1 accepts a function whatever its own count, which lets one call serve the whole
    // table.
    const TFunction* f = FindFunction(b.name, -1);
    ASSERT_NE(f, nullptr) << b.name;
    EXPECT_EQ(f->Name, b.name);
    EXPECT_EQ(f->Group, b.group) << b.name;
    EXPECT_EQ(f->ArgCount, b.argCount) << b.name;
    slots.insert(NameHash(b.name) % FunctionSlots);
  }
  EXPECT_EQ(slots.size(), std::size(BuiltIns));
  EXPECT_EQ(slots.size(), 73u);
}

TEST(Namespace, DescriptionsThatUsersSee) {
  EXPECT_EQ(FindFunction("x", 0)->Description, "Variable X.");
  EXPECT_EQ(FindFunction("VarianceCoef", -1)->Description, "");
  EXPECT_EQ(FindFunction("Elo", -1)->Description, "Probably Elo difference for result <0..1>.");
  EXPECT_EQ(FindFunction("ArcElo", -1)->Description, "Probably result <0..1> for Elo difference.");
  EXPECT_EQ(FindFunction("EloC", -1)->Description,
            "([Coef.]; Your elo; 1st opponent elo; 1st opponent result; 2nd opponent elo; 2nd "
            "opponent result...)");
  EXPECT_EQ(FindFunction("EloDif", -1)->Description,
            "Return elo difference (Coef.; Your elo; 1st opponent elo; 1st opponent result; 2nd "
            "opponent elo; 2nd opponent result...)");
  EXPECT_EQ(FindFunction("EloPerfo", -1)->Description,
            "Return Elo performance (Your elo; 1st opponent elo; 1st opponent result; 2nd opponent "
            "elo; 2nd opponent result...)");
  // Searching backwards from position 0 can match just at the start, so this tests the prefix and
  // leaves the rest of the description free.
  for (const char* name : {"div", "mod"})
    EXPECT_EQ(FindFunction(name, 2)->Description.rfind("(Dividend;Divisor)", 0), 0u) << name;
  for (const char* name : {"power", "log"})
    EXPECT_EQ(FindFunction(name, 2)->Description.rfind("(Base;Exponent)", 0), 0u) << name;
}

TEST(Namespace, LookupRules) {
  EXPECT_EQ(NameHash("ab"), NameHash("AB"));
  // Letters are folded to upper case, and each step multiplies the running hash by 31 and adds the
  // next character: 65 * 31 + 66 = 2081.
  EXPECT_EQ(NameHash("AB"), 65u * 31u + 66u);
  EXPECT_TRUE(FunctionExists("SIN"));
  // A fixed count has to match exactly, whereas a function with a variable count, such as max, is
  // found with 0 arguments as well as 7.
  EXPECT_TRUE(FunctionExists("sin", 1));
  EXPECT_FALSE(FunctionExists("sin", 2));
  EXPECT_FALSE(FunctionExists("sin", 0));
  EXPECT_TRUE(FunctionExists("max", 0));
  EXPECT_TRUE(FunctionExists("max", 7));
  EXPECT_TRUE(FunctionExists("mod", 2));
  EXPECT_FALSE(FunctionExists("nosuchname"));
  EXPECT_FALSE(FunctionExists(""));
  // The operator names the parser generates, found without regard to case.
  for (const char* name : {"Plus", "Minus", "Mul", "Div", "Power", "Equal", "Less", "Greater",
                           "LessOrEqual", "GreaterOrEqual"})
    EXPECT_TRUE(FunctionExists(name, 2)) << name;
  EXPECT_TRUE(FunctionExists("not", 1));
  EXPECT_TRUE(FunctionExists("fact", 1));
}

void Seven(TVector& r) { r.assign(1, 7); }
void Eight(TVector& r) { r.assign(1, 8); }
void Twice(const TVector& a, TVector& r) { r.assign(1, 2 * First(a)); }

// Registration is shared by the whole process, and nothing here undoes it. A test name whose slot
// belongs to a built-in would replace that built-in for tests that run later, so check the slot
// when adding one.
TEST(Namespace, ANameInATakenSlotReplacesTheEarlierFunction) {
  const std::string first = "ZzSlotA";
  std::string second;
  // Tries numbered names until one falls into the slot of the first; the full hashes may differ,
  // since only the remainder decides.
  for (int i = 0; second.empty(); ++i) {
    const std::string candidate = "ZzSlotB" + std::to_string(i);
    if (NameHash(candidate) % FunctionSlots == NameHash(first) % FunctionSlots) second = candidate;
  }
  AddFunction0("Test", first, Seven, "");
  ASSERT_TRUE(FunctionExists(first));
  AddFunction0("Test", second, Eight, "");
  EXPECT_FALSE(FunctionExists(first));
  TVector r;
  CallFunction(second, {}, r);
  EXPECT_EQ(r, TVector{8});
}

// Another name of the same 32-bit hash does not reach a registered function.
TEST(Namespace, SameHashOtherNameIsNotFound) {
  // After the same prefix the last two characters add 2094 in both names, 66 * 31 + 48 and 65 * 31
  // + 79. Lookup therefore has to compare the names as well as the hashes.
  ASSERT_EQ(NameHash("ZzB0"), NameHash("ZzAO"));
  AddFunction0("Test", "ZzB0", Seven, "");
  EXPECT_TRUE(FunctionExists("zzb0"));
  EXPECT_FALSE(FunctionExists("ZzAO"));
}

TEST(Namespace, CallFunction) {
  // Starts with a value in it, so the empty result shows that a failed call clears r and leaves no
  // old answer behind.
  TVector r{99};
  CallFunction("nosuchname", {}, r);
  EXPECT_TRUE(r.empty());
  const TVector args[] = {{3}, {4}};
  CallFunction("Plus", args, r);
  EXPECT_EQ(r, TVector{7});
  // sin takes one argument and gets two. Like an unknown name, this gives an empty result without
  // an exception.
  CallFunction("sin", args, r);  // wrong count
  EXPECT_TRUE(r.empty());
  CallFunction("Max", args, r);
  EXPECT_EQ(r, TVector{4});
  CallFunction("Max", {}, r);
  EXPECT_TRUE(r.empty());
}

TEST(Namespace, UncallableCountRaisesAndTheParserReportsIt) {
  // The count 5 agrees with the registration, so the call gets further than one with a wrong
  // count. It then fails because there is no way to call a function with five arguments, and that
  // raises.
  AddFunction("Test", "ZzFive", Twice, 5, "");
  const TVector args[5] = {{1}, {2}, {3}, {4}, {5}};
  TVector r;
  try {
    CallFunction("ZzFive", args, r);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid number of function arguments.");
  }
  // A proc whose form does not fit its count is not called either.
  AddFunction("Test", "ZzMismatch", Twice, 2, "");
  EXPECT_THROW(CallFunction("ZzMismatch", std::span<const TVector>(args, 2), r), std::runtime_error);

  // Declared outside the block, so it outlives the parser that holds a pointer to it. The
  // exception does not leave GetValue: it becomes a message, and the default 3 is returned.
  TParserMessages messages;
  {
    TDParser parser("ZzFive(1;2;3;4;5)");
    parser.FMessages = &messages;
    EXPECT_EQ(parser.GetValue(0, 3, 10), 3);
  }
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages[0].Text, "Internal error: Invalid number of function arguments.");
}

TEST(Namespace, RegisteredFunctionsListsTheTable) {
  const auto list = RegisteredFunctions();
  // Lower bounds, because tests that ran earlier may have registered more names, and a replacement
  // is a registration that adds no entry to the list.
  EXPECT_GE(list.size(), 73u);
  EXPECT_GE(RegistrationCount(), static_cast<int>(list.size()));
}

}  // namespace
