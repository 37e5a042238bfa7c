// cKWGraph, the base of the chart windows: a window that paints a chart into its own private buffer.
// It owns everything but the data: the background, the graph area where data is plotted, two value
// axes (ranges, major and minor ticks, grid lines, value labels), the axis labels (the Y label
// optionally turned), the title, their fonts, the overlay items drawn over the data, and the mapping
// between axis values and pixels. Line, bar, scatter and pie charts derive from it and draw their
// data in DrawGraphData.
//
// Values left automatic (rectangles whose left is kAutoRect, numbers equal to kAutoNumber, decimal
// places kAutoPlaces) are fixed by the first redraw from the data and the fonts and then kept until
// the caller makes them automatic again. Colours are native pixel values of the target buffer; the
// text colour kUnsetColor draws a text in its font's own colour.
//
// Ranges are never trusted: equal, reversed, infinite or NaN ends and zero or NaN spacings give no
// ticks and map every value to the zero line instead of dividing by zero, and tick runs are bounded
// (graph_ticks.h).
#pragma once

#include <vector>

#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cIKWBuffer;
class cIKWFont;
class DynamicGraphObject;
class MiscGraphTextInfo;
class MiscGraphLine;
class MiscGraphRect;
class MiscGraphArrow;
class MiscGraphPicture;

inline constexpr uint32 kIKWGraphIID = 0x02cf2351;

class cIKWGraph : public cIKWUnknown {
public:
    enum Axis : uint32 { kAxisX = 0, kAxisY = 1 };
    // Bits of the axis masks of DrawTicks and DrawTickText.
    enum : uint32 { kMaskX = 1, kMaskY = 2, kMaskAll = 7 };
    enum GraphRotation : uint32 { kRotate0 = 0, kRotate90 = 1, kRotate180 = 2, kRotate270 = 3 };
    using Usage = uint32;

    static constexpr int32 kAutoRect = 0x7fffffff;
    static constexpr float kAutoNumber = 1.17549435e-38f; // the smallest normal float
    static constexpr int8 kAutoPlaces = -128;
    static constexpr uint32 kUnsetColor = 0x80000000u;
    static constexpr uint32 kFontOwnColor = 0x08000000u;
    // Graph-area edges and tick lengths are kept within this many pixels of 0, far beyond any
    // buffer, so that the sums of edges, lengths and text sizes the layout makes stay in 32 bits.
    static constexpr int32 kPixelLimit = 1 << 28;

    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool SetBackgroundFill(bool on) = 0;
    virtual bool SetBackgroundOutline(bool on) = 0;
    virtual bool SetBackgroundFillColor(uint32 colour) = 0;
    virtual bool SetBackgroundOutlineColor(uint32 colour) = 0;
    virtual bool SetBackgroundPattern(cIKWBuffer* pattern) = 0;
    virtual bool SetGraphAreaOutlineAndFill(bool outline, bool fill) = 0;
    virtual bool SetGraphAreaOutlineColor(uint32 colour) = 0;
    virtual bool SetGraphAreaFillColor(uint32 colour) = 0;
    virtual bool SetGraphBackgroundPattern(cIKWBuffer* pattern) = 0;
    virtual bool SetGraphArea(const cJNRect& area) = 0;
    virtual bool GetGraphArea(cJNRect& area) = 0;
    virtual bool CompleteRedraw(cIKWBuffer* target) = 0;
    virtual bool SetAxisMinValue(Axis axis, float value) = 0;
    virtual bool SetAxisMaxValue(Axis axis, float value) = 0;
    virtual bool SetAxisZeroPosition(Axis axis, int32 pixel) = 0;
    virtual bool SetAxisLineColor(uint32 colour) = 0;
    virtual bool SetAxisLabel(Axis axis, const cJNString& text, bool automaticPosition) = 0;
    virtual bool SetAxisLabelPosition(Axis axis, const cJNRect& rect) = 0;
    virtual bool SetAxisLabelFont(Axis axis, cIKWFont* font, uint32 colour) = 0;
    virtual bool SetAxisLabelRotation(Axis axis, GraphRotation rotation) = 0;
    virtual bool SetMajorTickUsage(Axis axis, Usage usage) = 0;
    virtual bool SetMajorTickSpacing(Axis axis, float spacing) = 0;
    virtual bool SetMajorTickDivisions(Axis axis, uint32 divisions, bool atLeastFourPixels) = 0;
    virtual bool SetMajorTickGridUsage(Axis axis, Usage usage) = 0;
    virtual bool SetMajorTickDecimalPlaces(Axis axis, int32 places) = 0;
    virtual bool SetMajorTickLength(Axis axis, int32 length) = 0;
    virtual bool SetAxisTickFont(Axis axis, cIKWFont* font, uint32 colour) = 0;
    virtual bool SetAxisTickTextDrawing(Axis axis, Usage usage) = 0;
    virtual bool SetTickColor(uint32 colour) = 0;
    virtual bool SetMinorTickUsage(Axis axis, Usage usage) = 0;
    virtual bool SetMinorTickSpacing(Axis axis, float spacing) = 0;
    virtual bool SetMinorTickDivisions(Axis axis, uint32 divisions, bool atLeastTwoPixels) = 0;
    virtual bool SetMinorTickGridUsage(Axis axis, Usage usage) = 0;
    virtual bool SetMinorTickLength(Axis axis, int32 length) = 0;
    virtual bool SetTitle(const cJNString& text, bool automaticPosition) = 0;
    virtual bool SetTitlePosition(const cJNRect& rect) = 0;
    virtual bool SetTitleFont(cIKWFont* font, uint32 colour) = 0;
    virtual bool DoHitTest(const cJNPoint& point, uint32& code) = 0;
    virtual bool AllocateHitTestData(uint32 bytes) = 0;
    virtual uint8* GetHitTestResultData() = 0;
    virtual bool DrawLine(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, int32 colour,
                          uint32 width) = 0;
    virtual bool DrawRectangleOutline(cIKWBuffer* buffer, const cJNRect& rect, uint32 colour, uint32 width) = 0;
    virtual bool Fill(cIKWBuffer* buffer, uint32 colour, const cJNRect& rect, float unused) = 0;
    virtual bool Blt(cIKWBuffer* source, cIKWBuffer* target, const cJNRect& sourceRect, const cJNRect& targetRect) = 0;
    // The chart owns an added item until Shutdown or RemoveDynamicGraphObject.
    virtual bool AddDynamicGraphObject(DynamicGraphObject* item) = 0;
    virtual bool RemoveDynamicGraphObject(DynamicGraphObject* item) = 0;
    virtual MiscGraphTextInfo* AddMiscGraphTextInfo() = 0;
    virtual MiscGraphLine* AddMiscGraphLine() = 0;
    virtual MiscGraphRect* AddMiscGraphRect() = 0;
    virtual MiscGraphArrow* AddMiscGraphArrow() = 0;
    virtual MiscGraphPicture* AddMiscGraphPicture() = 0;

protected:
    ~cIKWGraph() = default;
};

class cKWGraph : public cKWWin, public cIKWGraph {
public:
    cKWGraph();
    ~cKWGraph() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    cIKWWin* AsIKWWin() override { return this; }
    cIKWGraph* AsIKWGraph() { return this; }

    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool SetArea(const cJNRect& area) override { return SetArea(area.left, area.top, area.right, area.bottom); }
    bool KWPaint() override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 modifiers) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 modifiers) override;

    bool SetBackgroundFill(bool on) override;
    bool SetBackgroundOutline(bool on) override;
    bool SetBackgroundFillColor(uint32 colour) override;
    bool SetBackgroundOutlineColor(uint32 colour) override;
    bool SetBackgroundPattern(cIKWBuffer* pattern) override;
    bool SetGraphAreaOutlineAndFill(bool outline, bool fill) override;
    bool SetGraphAreaOutlineColor(uint32 colour) override;
    bool SetGraphAreaFillColor(uint32 colour) override;
    bool SetGraphBackgroundPattern(cIKWBuffer* pattern) override;
    bool SetGraphArea(const cJNRect& area) override;
    bool GetGraphArea(cJNRect& area) override;
    bool CompleteRedraw(cIKWBuffer* target) override;
    bool SetAxisMinValue(Axis axis, float value) override;
    bool SetAxisMaxValue(Axis axis, float value) override;
    bool SetAxisZeroPosition(Axis axis, int32 pixel) override;
    bool SetAxisLineColor(uint32 colour) override;
    bool SetAxisLabel(Axis axis, const cJNString& text, bool automaticPosition) override;
    bool SetAxisLabelPosition(Axis axis, const cJNRect& rect) override;
    bool SetAxisLabelFont(Axis axis, cIKWFont* font, uint32 colour) override;
    bool SetAxisLabelRotation(Axis axis, GraphRotation rotation) override;
    bool SetMajorTickUsage(Axis axis, Usage usage) override;
    bool SetMajorTickSpacing(Axis axis, float spacing) override;
    bool SetMajorTickDivisions(Axis axis, uint32 divisions, bool atLeastFourPixels) override;
    bool SetMajorTickGridUsage(Axis axis, Usage usage) override;
    bool SetMajorTickDecimalPlaces(Axis axis, int32 places) override;
    bool SetMajorTickLength(Axis axis, int32 length) override;
    bool SetAxisTickFont(Axis axis, cIKWFont* font, uint32 colour) override;
    bool SetAxisTickTextDrawing(Axis axis, Usage usage) override;
    bool SetTickColor(uint32 colour) override;
    bool SetMinorTickUsage(Axis axis, Usage usage) override;
    bool SetMinorTickSpacing(Axis axis, float spacing) override;
    bool SetMinorTickDivisions(Axis axis, uint32 divisions, bool atLeastTwoPixels) override;
    bool SetMinorTickGridUsage(Axis axis, Usage usage) override;
    bool SetMinorTickLength(Axis axis, int32 length) override;
    bool SetTitle(const cJNString& text, bool automaticPosition) override;
    bool SetTitlePosition(const cJNRect& rect) override;
    bool SetTitleFont(cIKWFont* font, uint32 colour) override;
    bool DoHitTest(const cJNPoint& point, uint32& code) override;
    bool AllocateHitTestData(uint32 bytes) override;
    uint8* GetHitTestResultData() override { return mHitTestData.empty() ? nullptr : mHitTestData.data(); }
    bool DrawLine(cIKWBuffer* buffer, int32 x1, int32 y1, int32 x2, int32 y2, int32 colour, uint32 width) override;
    bool DrawRectangleOutline(cIKWBuffer* buffer, const cJNRect& rect, uint32 colour, uint32 width) override;
    bool Fill(cIKWBuffer* buffer, uint32 colour, const cJNRect& rect, float unused) override;
    bool Blt(cIKWBuffer* source, cIKWBuffer* target, const cJNRect& sourceRect, const cJNRect& targetRect) override;
    bool AddDynamicGraphObject(DynamicGraphObject* item) override;
    bool RemoveDynamicGraphObject(DynamicGraphObject* item) override;
    MiscGraphTextInfo* AddMiscGraphTextInfo() override;
    MiscGraphLine* AddMiscGraphLine() override;
    MiscGraphRect* AddMiscGraphRect() override;
    MiscGraphArrow* AddMiscGraphArrow() override;
    MiscGraphPicture* AddMiscGraphPicture() override;

    // The steps of a redraw and the automatic values, which the charts replace.
    virtual bool LoadDefaultFonts();
    virtual void DrawBackground(cIKWBuffer* target);
    virtual void DrawGraphAreaBackground(cIKWBuffer* target);
    virtual void DrawAxes(cIKWBuffer* target);
    virtual void DrawTicks(cIKWBuffer* target, uint32 mask);
    virtual void DrawTickText(cIKWBuffer* target, uint32 mask);
    virtual void DrawGraphData(cIKWBuffer* target);
    virtual void DrawDynamicObjects(cIKWBuffer* target);
    virtual void DrawTitles(cIKWBuffer* target);
    virtual int32 ValueToPixel(Axis axis, float value, bool clamp);
    virtual float PixelToValue(Axis axis, int32 pixel, bool clamp);
    virtual int32 ValueAmountToPixelAmount(Axis axis, float amount);
    virtual float PixelAmountToValueAmount(Axis axis, int32 pixels);
    virtual float GetHighestAxisValue(Axis axis);
    virtual float GetLowestAxisValue(Axis axis);
    virtual void CalculateAxisZeroPosition(Axis axis);
    virtual int32 WindowPixelToGraphPixel(Axis axis, int32 pixel);
    virtual int32 GraphPixelToWindowPixel(Axis axis, int32 pixel);
    virtual int32 GetMaxTickLengthForAxis(Axis axis);
    virtual void CommitDefaultValues();
    virtual cJNRect GetAutomaticTitleRect();
    virtual cJNRect GetAutomaticGraphAreaRect();
    virtual cJNRect GetAutomaticAxisLabelRect(Axis axis);
    virtual float GetAutomaticAxisMinValue(Axis axis);
    virtual float GetAutomaticAxisMaxValue(Axis axis);
    virtual float GetAutomaticAxisMajorTickSpacing(Axis axis);
    virtual float GetAutomaticAxisMinorTickSpacing(Axis axis);

    // Read back by tests and by the charts.
    float AxisMin(Axis a) const { return mMin[a]; }
    float AxisMax(Axis a) const { return mMax[a]; }
    float MajorSpacing(Axis a) const { return mMajorSpacing[a]; }
    float MinorSpacing(Axis a) const { return mMinorSpacing[a]; }
    int32 DecimalPlaces(Axis a) const { return mDecimalPlaces[a]; }
    int32 ZeroPosition(Axis a) const { return mZero[a]; }
    bool MinorTicksOn(Axis a) const { return mMinorTicks[a]; }
    const cJNRect& AxisLabelRect(Axis a) const { return mLabelRect[a]; }
    const cJNRect& TitleRect() const { return mTitleRect; }
    static bool IsAutoNumber(float v);

protected:
    // Every setter that changes what the chart shows answers through this: the chart repaints
    // itself when `done`, so a change shows without anyone else invalidating it; `done` again.
    bool changed(bool done = true);
    // The window's width or height held to the pixel limit, as the automatic rectangles use it.
    int32 limited_window_size(bool width) const;
    // The height and width the layout reserves for the parts of an axis.
    int32 tick_size(Axis a) const;
    int32 tick_text_size(Axis a);
    int32 label_size(Axis a);
    // Draws a text in a box with the given font and colour (kUnsetColor: the font's own).
    void draw_text(cIKWBuffer* target, cIKWFont* font, const cJNRect& box, const cJNString& text, int32 alignment,
                   uint32 colour);
    static void set_font(cIKWFont*& held, uint32& heldColour, cIKWFont* font, uint32 colour);
    // Pixels per unit along an axis, 0 when the range or extent gives none.
    float units_per_pixel(Axis a) const;
    int32 extent(Axis a) const;

    cJNRect mGraphArea{kAutoRect, 0, 0, 0};
    bool mFontsLoaded = false;
    cJNString mTitle;
    cJNRect mTitleRect{kAutoRect, 0, 0, 0};
    cIKWFont* mpTitleFont = nullptr;
    uint32 mTitleColor = kUnsetColor;
    int32 mTitleHeight = 32;
    int32 mTitleAlignment = 1;
    uint32 mBackgroundFillColor = 0xffffffffu;
    bool mBackgroundFill = true;
    bool mBackgroundOutline = true;
    uint32 mBackgroundOutlineColor = 0;
    bool mGraphAreaFill = false;
    uint32 mGraphAreaFillColor = 0x12345678;
    bool mGraphAreaOutline = true;
    uint32 mGraphAreaOutlineColor = 0;
    cIKWBuffer* mpBackgroundPattern = nullptr;
    cIKWBuffer* mpGraphAreaPattern = nullptr;
    bool mAxisLines = false;
    bool mMajorTicks[2] = {true, true};
    bool mMinorTicks[2] = {false, false};
    bool mMajorGrid[2] = {true, true};
    bool mMinorGrid[2] = {false, false};
    bool mTickText[2] = {false, true};
    uint32 mAxisLineColor = 0;
    float mMin[2] = {kAutoNumber, kAutoNumber};
    float mMax[2] = {kAutoNumber, kAutoNumber};
    float mMajorSpacing[2] = {kAutoNumber, kAutoNumber};
    float mMinorSpacing[2] = {kAutoNumber, kAutoNumber};
    int8 mDecimalPlaces[2] = {kAutoPlaces, kAutoPlaces};
    int32 mMajorLength[2] = {4, 4};
    int32 mMinorLength[2] = {2, 2};
    uint32 mTickColor = 0;
    int32 mTickTextAlignment[2] = {1, 2};
    int32 mZero[2] = {kAutoRect, kAutoRect};
    cJNString mLabel[2];
    cJNRect mLabelRect[2] = {{kAutoRect, 0, 0, 0}, {kAutoRect, 0, 0, 0}};
    int32 mLabelAlignment[2] = {1, 0};
    cIKWFont* mpLabelFont[2] = {nullptr, nullptr};
    uint32 mLabelColor[2] = {kUnsetColor, kUnsetColor};
    cIKWFont* mpTickFont[2] = {nullptr, nullptr};
    uint32 mTickFontColor[2] = {kUnsetColor, kUnsetColor};
    GraphRotation mLabelRotation[2] = {kRotate0, kRotate0};
    uint32 mColorKey = 0xffff00ffu;
    std::vector<uint8> mHitTestData;
    std::vector<DynamicGraphObject*> mItems;
};
