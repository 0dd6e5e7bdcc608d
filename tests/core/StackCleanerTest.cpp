/*
 * Tests how raw stack frames become readable signature lines. Two notations are covered: names
 * with percent signs between name, result and parameters, and native backtrace lines with mangled
 * C++ symbols. An empty line means that the frame is to be left out. The last test throws a real
 * exception and sends its captured stack through CleanStack.
 */
#include "core/StackCleaner.h"

#include <gtest/gtest.h>

using namespace core::StackCleaner;

TEST(StackCleaner, EncodedFramesBecomeSignatureLines)
{
    struct Case {
        const char *frame, *line;
    };
    // A frame reads name, result, parameters: DisplayFileSize%s%u8 returns a string and takes an
    // eight-byte unsigned integer, and an empty result makes it a Sub. A first parameter of the
    // method's own class is the object itself and is dropped, unless a dollar sign marks it as
    // extends. An equals sign marks the last parameter as assigns, an asterisk as paramarray, and
    // a hash makes an Event. Frames with fewer than two percent signs, or starting with an
    // underscore or a percent sign, give nothing.
    const Case cases[] = {
        {"HelperWindowHVX.Show%%o<HelperWindowHVX>b", "Sub HelperWindowHVX.Show( boolean )"},
        {"FileSize.DisplayFileSize%s%u8", "Function FileSize.DisplayFileSize( uint64 ) as string"},
        {"AppHelper.IsVersion1LessThanOrEqual%b%ss",
         "Function AppHelper.IsVersion1LessThanOrEqual( string, string ) as "
         "boolean"},
        {"StackCleaner.$CleanStack%A1s%o<RuntimeException>",
         "Function StackCleaner.CleanStack( extends RuntimeException ) as "
         "string()"},
        {"iPhoneFile.=Position%%o<iPhoneFile>i8", "Sub iPhoneFile.Position( assigns int64 )"},
        {"iPodFileExporter.CopyTrack%o<FolderItem>%o<iPodFileExporter>o<Track>&b",
         "Function iPodFileExporter.CopyTrack( Track, byref boolean ) as "
         "FolderItem"},
        {"iPod.CreateiPod%o<iPod>%o<FolderItem>", "Function iPod.CreateiPod( FolderItem ) as iPod"},
        {"BPrefs.=Value%%vv", "Sub BPrefs.Value()"},
        {"Window1.#Open%%o<Window1>", "Event Window1.Open()"},
        {"Logger.*WriteLog%%sbA1v", "Sub Logger.WriteLog( string, paramarray boolean )"},
        {"Logger.*Join%%sA1s", "Sub Logger.Join( string, paramarray string() )"},
        {"_Main", ""},
        {"% main", ""},
        {"_NewAppInstance", ""},
        {"NoPercentSigns", ""},
        {"One%Percent", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(CleanMangledFunction(c.frame), c.line);
    }
}

TEST(StackCleaner, ParamsApplyArrayNotesBeforeByReference)
{
    // The digit after A is the number of dimensions, so A2 gives one comma between the brackets.
    // The array note joins the type before byref is put in front.
    EXPECT_EQ(ParseParams("&A2s"), std::vector<std::string>{"byref string(,)"});
    EXPECT_EQ(ParseParams("A0b&"), std::vector<std::string>{"boolean()"});
    EXPECT_EQ(ParseParams("IxU1F4f8f9C"), (std::vector<std::string>{"int0", "uint8", "single", "double", "color"}));
    EXPECT_EQ(ParseParams("o<A.B>"), std::vector<std::string>{"A.B"});
    EXPECT_TRUE(ParseParams("").empty());
}

TEST(StackCleaner, NativeFramesKeepTheProgramsOwnWork)
{
    struct Case {
        const char *frame, *line;
    };
    // Mangled names carry a result type for template functions but not for ordinary ones, so only
    // max becomes a Function. The symbol lies between the bracket and the plus sign. Library
    // frames are dropped even when their symbols could be read, as are main and frames without a
    // symbol.
    const Case cases[] = {
        {"./"
         "Velistra(_ZN4core9AppHelper25IsVersion1LessThanOrEqualESt17basic_"
         "string_viewIcSt11char_traitsIcEES4_+0x1f) "
         "[0x55]",
         "Sub core::AppHelper::IsVersion1LessThanOrEqual( "
         "std::basic_string_view<char, std::char_traits<char> >, "
         "std::basic_string_view<char, std::char_traits<char> > )"},
        {"./"
         "Velistra(_ZN4core7Subject15NotifyObserversERKNSt7__cxx1112basic_"
         "stringIcSt11char_traitsIcESaIcEEERKSt3any+"
         "0x2) [0x1]",
         "Sub core::Subject::NotifyObservers( std::__cxx11::basic_string<char, "
         "std::char_traits<char>, "
         "std::allocator<char> > const&, std::any const& )"},
        {"./Velistra(_Z3maxIiET_S0_S0_+0x10) [0x1]", "Function max<int>( int, int ) as int"},
        {"./Velistra(_ZNK3Foo3barEv+0x4) [0x1]", "Sub Foo::bar()"},
        {"/lib/"
         "libQt6Core.so.6(_ZN10QEventLoop4execE6QFlagsINS_17ProcessEventsFlagEE+"
         "0x2e7) [0x7f]",
         ""},
        {"/lib/libQt6Core.so.6(_ZN16QCoreApplication4execEv+0x99) [0x7f]", ""},
        {"/lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x85) [0x7f]", ""},
        {"./Velistra(main+0x10) [0x1]", ""},
        {"./Velistra(+0x1234) [0x55]", ""},
        {"[0x55]", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(CleanNativeFrame(c.frame), c.line);
    }
}

namespace stacktest {
// Not inlined and exported (no internal linkage), so the captured stack names
// it.
[[gnu::noinline]] void ThrowFromHere(int depth)
{
    throw platform::NilObjectException("nil");
}
} // namespace stacktest

TEST(StackCleaner, CapturedStackNamesTheThrowerAndDropsThePlumbing)
{
    try {
        stacktest::ThrowFromHere(1);
        FAIL() << "no exception";
    } catch (const platform::RuntimeException &e) {
        const auto lines = CleanStack(e);
        ASSERT_FALSE(lines.empty());
        // The frames that captured the stack lie above the thrower, so they must be gone for it to
        // come first.
        EXPECT_EQ(lines.front(), "Sub stacktest::ThrowFromHere( int )");
        for (const auto &line : lines) {
            EXPECT_EQ(line.find("captureStack"), std::string::npos) << line;
            EXPECT_TRUE(line.starts_with("Sub ") || line.starts_with("Function ")) << line;
        }
    }
    // A report without a captured stack gives no lines and no error.
    EXPECT_TRUE(CleanStack(platform::ExceptionReport{}).empty());
}
