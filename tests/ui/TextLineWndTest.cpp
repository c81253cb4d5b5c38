#include "ui/TextLineWnd.h"

#include <gtest/gtest.h>

#include <string>

#include "WinTestSupport.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kW = 200, kH = 20;

class TextLineWndTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(rq::BaseWnd::LiveCount(), 0); }
    uitest::ParentWindow parent;
};

// Where the ink of a short text lands, by format flags.
TEST_F(TextLineWndTest, FormatFlagsPlaceTheText) {
    struct {
        UINT flags;
        bool right;
    } rows[] = {{0, false}, {DT_RIGHT, true}};
    for (const auto& r : rows) {
        rq::TextLineWnd label;
        ASSERT_TRUE(
            label.Create("Xy", parent.Get(), 10, 10, 10 + kW, 10 + kH, kWhite, r.flags, kBlack));
        const uitest::Columns ink = uitest::InkColumns(label.PictureDc(), kW, kH, kWhite);
        ASSERT_GE(ink.first, 0) << "nothing drawn, flags " << r.flags;
        if (r.right) {
            EXPECT_GT(ink.first, kW / 2);
            EXPECT_GE(ink.last, kW - 4);
        } else {
            EXPECT_LE(ink.first, 3);
            EXPECT_LT(ink.last, kW / 2);
        }
    }
}

TEST_F(TextLineWndTest, EmptyTextDrawsOnlyTheBackground) {
    rq::TextLineWnd label;
    ASSERT_TRUE(label.Create("", parent.Get(), 0, 0, kW, kH, RGB(80, 80, 80), DT_RIGHT, kWhite));
    EXPECT_EQ(uitest::InkColumns(label.PictureDc(), kW, kH, RGB(80, 80, 80)).first, -1);
    label.SetText("now");
    EXPECT_GE(uitest::InkColumns(label.PictureDc(), kW, kH, RGB(80, 80, 80)).first, 0);
    label.SetText("");
    EXPECT_EQ(uitest::InkColumns(label.PictureDc(), kW, kH, RGB(80, 80, 80)).first, -1);
}

// A file name is text, never a format: printf directives and '&' come out as they are.
TEST_F(TextLineWndTest, TextIsShownLiterally) {
    rq::TextLineWnd label, reference;
    ASSERT_TRUE(label.Create("", parent.Get(), 0, 0, kW, kH, kWhite, 0, kBlack));
    const char* name = "C:\\ir\\100% %s %n %d & more.wav";
    label.SetText(name);
    EXPECT_STREQ(label.Text(), name);
    // The picture is the literal text: the same as drawing it ourselves without prefixes.
    ASSERT_TRUE(reference.Create("", parent.Get(), 0, 30, kW, 30 + kH, kWhite, 0, kBlack));
    RECT r{0, 0, kW, kH};
    HFONT old = static_cast<HFONT>(SelectObject(reference.PictureDc(), reference.Font()));
    SetTextColor(reference.PictureDc(), kBlack);
    DrawTextA(reference.PictureDc(), name, -1, &r, DT_NOPREFIX);
    SelectObject(reference.PictureDc(), old);
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y)
            ASSERT_EQ(GetPixel(label.PictureDc(), x, y), GetPixel(reference.PictureDc(), x, y))
                << x << "," << y;
}

TEST_F(TextLineWndTest, LongTextIsCutAt1024) {
    rq::TextLineWnd label;
    ASSERT_TRUE(label.Create("", parent.Get(), 0, 0, kW, kH, kWhite, 0, kBlack));
    const std::string text(3000, 'w');
    label.SetText(text.c_str());
    EXPECT_EQ(std::string(label.Text()), text.substr(0, 1024));
    label.SetText(nullptr);
    EXPECT_STREQ(label.Text(), "");
}

TEST_F(TextLineWndTest, ColoursApplyToThePicture) {
    rq::TextLineWnd label;
    ASSERT_TRUE(label.Create("", parent.Get(), 0, 0, kW, kH, kWhite, 0, kBlack));
    const COLORREF green = RGB(0, 200, 0);
    label.SetBackColour(green);
    EXPECT_EQ(uitest::InkColumns(label.PictureDc(), kW, kH, green).first, -1);
    EXPECT_EQ(GetPixel(label.PictureDc(), 5, 5), uitest::Stored(label.PictureDc(), green));
    label.SetText("WWW");
    const COLORREF red = RGB(255, 0, 0);
    label.SetTextColour(red);
    bool sawRed = false;
    for (int x = 0; x < 40 && !sawRed; ++x)
        for (int y = 0; y < kH && !sawRed; ++y)
            sawRed = GetPixel(label.PictureDc(), x, y) == uitest::Stored(label.PictureDc(), red);
    EXPECT_TRUE(sawRed);
}

TEST_F(TextLineWndTest, ResizeKeepsThePictureTheClientSize) {
    rq::TextLineWnd label;
    ASSERT_TRUE(label.Create("Xy", parent.Get(), 0, 0, 100, kH, kWhite, DT_RIGHT, kBlack));
    MoveWindow(label.Window(), 0, 0, 300, kH, TRUE);
    BITMAP info{};
    GetObjectA(GetCurrentObject(label.PictureDc(), OBJ_BITMAP), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 300);
    EXPECT_EQ(info.bmHeight, kH);
    EXPECT_GE(uitest::InkColumns(label.PictureDc(), 300, kH, kWhite).last, 296);
}

TEST_F(TextLineWndTest, DestroyReleasesEveryGdiObject) {
    rq::TextLineWnd label;
    ASSERT_TRUE(label.Create("abc", parent.Get(), 0, 0, kW, kH, kWhite, 0, kBlack));
    HDC dc = label.PictureDc();
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    HFONT font = label.Font();
    HBRUSH brush = label.BackBrush();
    ASSERT_NE(GetObjectType(dc), 0u);
    ASSERT_NE(GetObjectType(font), 0u);
    label.Destroy();
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
}

}  // namespace
