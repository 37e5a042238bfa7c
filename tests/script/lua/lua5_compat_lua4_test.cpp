// Lua 4's tags, tag methods and global functions on Lua 5.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "../lua_test_support.h"
#include "script/lua/lua5_compat_lua4.h"

namespace {

class Lua4CompatTest : public luatest::LuaStateTest {};

TEST_F(Lua4CompatTest, TagOfUntaggedValuesIsMinusOne) {
    EXPECT_EQ(Eval("tag({})"), "-1");
    EXPECT_EQ(Eval("tag(3)"), "-1");
    EXPECT_EQ(Eval("tag(nil)"), "-1");
    EXPECT_EQ(Eval("tag('text')"), "-1");
}

TEST_F(Lua4CompatTest, SetTagAndTagMethods) {
    ASSERT_EQ(Run("t = settag({}, 5) f = function() return 'got' end "
                  "first = settagmethod(5, 'index', f)"),
              kLua5StatusOK);
    EXPECT_EQ(Eval("tag(t)"), "5");
    EXPECT_EQ(Eval("gettagmethod(5, 'gettable') == f"), "true");
    EXPECT_EQ(Eval("first"), "nil");
    EXPECT_EQ(Eval("t.anything"), "got") << "the mapped metamethod works";

    ASSERT_EQ(Run("g = function() end a = settagmethod(7, 'add', g) b = settagmethod(7, 'add', g)"), kLua5StatusOK);
    EXPECT_EQ(Eval("a"), "nil");
    EXPECT_EQ(Eval("b == g"), "true");

    EXPECT_EQ(Eval("gettagmethod(9, 'add')"), "nil");
    EXPECT_EQ(Run("assert(debug.getregistry()[1262289877][9] == nil)"), kLua5StatusOK)
        << "looking makes no metatable";
    EXPECT_EQ(Eval("tag(settag(3, 9))"), "-1") << "numbers stay untagged";
    EXPECT_EQ(Run("settagmethod(7, 'nosuchevent', g)"), kLua5StatusRunTime);
}

TEST_F(Lua4CompatTest, TagNumbersOutOfRangeSaturate) {
    // Tag numbers are 32-bit; a script's larger or odd numbers name the nearest one.
    ASSERT_EQ(Run("big = settag({}, 1e300) small = settag({}, -1e300) odd = settag({}, 0/0) "
                  "settagmethod(1e300, 'index', function() return 'big' end) "
                  "copytagmethods(-1e300, 1e300)"),
              kLua5StatusOK);
    EXPECT_EQ(Eval("tag(big)"), "2147483647");
    EXPECT_EQ(Eval("tag(small)"), "-2147483648");
    EXPECT_EQ(Eval("tag(odd)"), "0");
    EXPECT_EQ(Eval("big.x .. small.x"), "bigbig");
    EXPECT_EQ(Eval("gettagmethod(1e300, 'index') == gettagmethod(2147483647, 'index')"), "true");
}

TEST_F(Lua4CompatTest, CopiedTagMethodsReachValuesTaggedBeforeAndAfter) {
    ASSERT_EQ(Run("a = newtag() b = newtag() before = settag({}, a) "
                  "settagmethod(b, 'index', function() return 'from b' end) "
                  "r = copytagmethods(a, b) after = settag({}, a)"),
              kLua5StatusOK);
    EXPECT_EQ(Eval("r == a"), "true");
    EXPECT_EQ(Eval("before.x"), "from b");
    EXPECT_EQ(Eval("after.x"), "from b");
    EXPECT_EQ(Eval("tag(before) == a"), "true");
}

TEST_F(Lua4CompatTest, NewTagCountsAcrossStates) {
    const int32 first = main->NewTag();
    auto* other = new cKWLua5;
    other->AddRef();
    ASSERT_TRUE(other->Open(kLua5LibAll));
    EXPECT_EQ(other->AsIKWLua5Thread()->NewTag(), first + 1);
    other->Close();
    other->Release();
    EXPECT_EQ(main->NewTag(), first + 2) << "closing a state does not reset the counter";
    EXPECT_EQ(nsKWLua5CompatWithLua4::LastTag(), first + 2);
}

// Tags are never handed out twice: at the counter's end newtag answers -1 to scripts and the
// host alike, where the count went on past the end into negative tags.
TEST_F(Lua4CompatTest, NoTagIsHandedOutPastTheCountersEnd) {
    const int32 saved = nsKWLua5CompatWithLua4::LastTag();
    nsKWLua5CompatWithLua4::SetLastTagForTest(INT32_MAX - 1);
    EXPECT_EQ(Eval("newtag()"), "2147483647");
    EXPECT_EQ(Eval("newtag()"), "-1");
    EXPECT_EQ(main->NewTag(), -1);
    EXPECT_EQ(nsKWLua5CompatWithLua4::LastTag(), INT32_MAX);
    nsKWLua5CompatWithLua4::SetLastTagForTest(saved);
}

// A clone that gets no tag is no tag: the methods are copied nowhere, least of all into tag -1,
// which every script's tag(-1) and settag(x, -1) name.
TEST_F(Lua4CompatTest, ACloneThatGetsNoTagCopiesNothing) {
    const int32 tag = main->NewTag();
    ASSERT_GT(tag, 0);
    main->PushCClosure([](lua_State*) -> int { return 0; }, 0);
    main->SetTagMethod(tag, "add");
    const int32 saved = nsKWLua5CompatWithLua4::LastTag();
    nsKWLua5CompatWithLua4::SetLastTagForTest(INT32_MAX);
    EXPECT_EQ(main->CloneTag(tag), -1);
    nsKWLua5CompatWithLua4::SetLastTagForTest(saved);
    main->GetTagMethod(-1, "add");
    EXPECT_TRUE(main->IsNil(-1)) << "tag -1 was given the methods";
    main->Pop(1);
    EXPECT_EQ(Eval("gettagmethod(-1, 'add')"), "nil");
    EXPECT_EQ(main->GetTop(), 0);
}

TEST_F(Lua4CompatTest, WrapperTagOperations) {
    const int32 tag = main->NewTag();
    main->PushCClosure([](lua_State*) -> int { return 0; }, 0);
    main->SetTagMethod(tag, "gc");
    main->GetTagMethod(tag, "gc");
    EXPECT_TRUE(main->IsCFunction(-1));
    main->Pop(1);
    const int32 clone = main->CloneTag(tag);
    EXPECT_EQ(clone, tag + 1);
    main->GetTagMethod(clone, "gc");
    EXPECT_TRUE(main->IsCFunction(-1));
    main->Pop(1);
    main->PushNewTable();
    main->SetTag(clone);
    EXPECT_EQ(main->Tag(-1), clone);
    main->Pop(1);
    // An unknown event is reported and the stack is restored.
    luatest::Reports().clear();
    main->PushCClosure([](lua_State*) -> int { return 0; }, 0);
    main->SetTagMethod(tag, "bogus");
    EXPECT_EQ(main->GetTop(), 0);
    EXPECT_EQ(luatest::Reports().size(), 1u);
}

TEST_F(Lua4CompatTest, GetnHonoursTheNField) {
    EXPECT_EQ(Eval("getn({1, nil, 3, n = 3})"), "3");
    EXPECT_EQ(Eval("getn({1, 2})"), "2");
    EXPECT_EQ(Eval("getn({n = 5})"), "5");
    EXPECT_EQ(Eval("table.getn({n = 4})"), "4");
    EXPECT_EQ(Eval("getn({})"), "0");
}

TEST_F(Lua4CompatTest, Lua4GlobalFunctions) {
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"sin(90)", "1"},
        {"atan(1)", "45"},
        {"floor(cos(180))", "-1"},
        {"PI == math.pi", "true"},
        {"strfind('hello', 'll')", "3"},
        {"strsub('hello', 2, 3)", "el"},
        {"strupper('a') .. strlower('B') .. strlen('abc')", "Ab3"},
        {"format('%d-%s', 4, 'x')", "4-x"},
        {"mod(7, 3)", "1"},
        {"pow", "nil"},
        {"(function() local t = {} tinsert(t, 'a') tinsert(t, 'b') tremove(t, 1) return t[1] end)()", "b"},
        {"getglobal('PI') == PI", "true"},
        {"(function() setglobal('fresh', 12) return fresh end)()", "12"},
        {"globals() == _G", "true"},
        {"dostring('return 5')", "5"},
        {"dostring('x = 1')", "true"},
        {"dostring('error(1)')", "nil"},
        {"_INPUT == _STDIN", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_NE(Run("setlinehook()"), kLua5StatusOK);
    EXPECT_NE(luatest::Reports().back().message.find("`setlinehook' is deprecated"), std::string::npos);
}

// Lua 4's file functions on the current input and output files: a file named for writing takes
// the output, write and read take an optional file first, and naming no file closes the current one
// and goes back to the standard one.
TEST_F(Lua4CompatTest, Lua4FileFunctionsSwitchTheCurrentFiles) {
    const std::string path = luatest::TempFolder() + "/veldrane_lua4_files.txt";
    const std::string setup = "path = '" + path + "'";
    ASSERT_EQ(Run(setup.c_str()), kLua5StatusOK);
    ASSERT_EQ(Run(R"(
        opened = writeto(path) ~= nil
        write('one ', 2, '\n')
        flush()
        writing = _OUTPUT ~= _STDOUT
        closed = writeto()
        back = _OUTPUT == _STDOUT
        appended = appendto(path) ~= nil
        write('three\n')
        writeto()
        readfrom(path)
        first = read('*l')
        f = openfile(path, 'r')
        whole = read(f, '*a')
        closefile(f)
        rest = read('*l')
        readfrom()
        input = _INPUT == _STDIN
        missing, why = readfrom(path .. '.missing')
        stillStdin = _INPUT == _STDIN
    )"),
              kLua5StatusOK);
    const std::pair<const char*, std::string> expected[] = {
        {"opened", "true"},   {"writing", "true"}, {"closed", "true"},          {"back", "true"},
        {"appended", "true"}, {"first", "one 2"},  {"whole", "one 2\nthree\n"}, {"rest", "three"},
        {"input", "true"},    {"missing", "nil"},  {"stillStdin", "true"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Global(name), value) << name;
    EXPECT_NE(Global("why").find("veldrane_lua4_files.txt.missing"), std::string::npos) << Global("why");
    std::remove(path.c_str());
}

class Lua4CompatWithoutIoTest : public luatest::LuaStateTest {
protected:
    Lua4CompatWithoutIoTest() : LuaStateTest(kLua5LibAll & ~kLua5LibIO, true) {}
};

TEST_F(Lua4CompatWithoutIoTest, AFailingCompatScriptLeavesTheTagFunctionsUnregistered) {
    EXPECT_EQ(Eval("tag"), "nil");
    EXPECT_EQ(Eval("type(strfind)"), "function") << "globals before the failing line stay";
}

} // namespace
