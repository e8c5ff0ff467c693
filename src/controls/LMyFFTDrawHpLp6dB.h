#pragma once
// The log-frequency response plot: curves on layer pages, band blocks, the
// selected band's parameter box and filled curve, labels and titles. A
// general x-y plot; the main window uses it with linear axes where x is the
// index on the 4096-point log-frequency grid.
//
// Drawing goes into off-screen QImage pages. The main page is kept as two
// images: the curve layer (background, grid, axes, curves) and the shown
// page, which is the curve layer with the overlays (blocks, boxes, filled
// curve, text, line) composited on top each time the overlays are painted.
// So overlays never pile up on themselves, and a translucent fill stays as
// translucent after any number of repaints.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "LPlotGeometry.h"
#include "LPlotView.h"

namespace ostrel {

class TPlotList;
class TPaintPage;
struct TPlotListMember;

using plotgeo::TFFTNumber;
using plotgeo::TMyAxisFormat;
using plotgeo::TMyAxisStyle;
using plotgeo::TSampleRate;
using plotgeo::TStringFloatFormat;

// A font as the control keeps it: face and size, plus the text colour.
struct TPlotFont {
    QFont font;
    QColor color;
};

class LMyFFTDrawHpLp6dB : public QWidget, public LPlotView {
    Q_OBJECT
  public:
    static constexpr int kBlockSlots = 50;
    static constexpr int kFillPoints = 4096;

    explicit LMyFFTDrawHpLp6dB(QWidget* owner = nullptr);
    // A new control with the other's owner, curves and properties.
    explicit LMyFFTDrawHpLp6dB(const LMyFFTDrawHpLp6dB& other);
    ~LMyFFTDrawHpLp6dB() override;

    // --- curves (LPlotView and the other overloads) ---
    bool FFTDraw(const double* y, int n, int id, TColor colour, int style) override;
    bool FFTDraw(const double* x, const double* y, int n, int id, TColor colour, int style);
    // x of point i is i * (xLast - xFirst) / (n - 1) + xFirst; one point sits at xFirst.
    bool FFTDraw(const double* y, int n, double xFirst, double xLast, int id, TColor colour,
                 int style);
    bool RemovePlot(int id) override;

    // --- drawing core ---
    void Redraw();
    void DrawPlotsAndLabels();
    void DrawPlotsAndLabelsNoUpdate();
    void DrawAllPlots();
    void DrawGrid();
    void DrawTicks();
    void DrawAxis();
    void DrawOnePlot(const TPlotListMember& m);
    void DrawXAxisLabels();
    void DrawYAxisLabels();
    void DrawTitles();
    double ScreenX(double v) const { return Geometry().ScreenX(v); }
    double ScreenY(double v) const { return Geometry().ScreenY(v); }
    double FFTScreenX(double v) const { return ScreenX(v); }
    double FFTScreenY(double v) const { return ScreenY(v); }
    void ResizePaintPage();
    // While held, the property setters leave the pages' layout to the release,
    // which lays them out once: each layout measures the label texts in the
    // fonts of the moment, and a run of setters would measure every step.
    void HoldLayout(bool hold);
    void UpdatePaintPage(TPaintPage& page);
    void UpdateCurvePage() override;
    void RedrawScreen();
    void ClearPlot();
    bool SetPlotWidth(int width);

    // --- blocks, parameter box, filled curve, text, line ---
    void DrawBlock(double gain, double x, TColor colour, int i, bool hidden, int kind) override;
    void SetBlockPosition(double sx, double sy, int i);
    void SetBlockParameter(int i, double frequency, double gain, double q, int code) override;
    // Slot i's main-page pixel; (0, 0) for an index outside 0..49.
    QPoint GetBlockPos(int i) const;
    void BlockPaint();
    void DrawParam(int type, double gain, double x, float frequency, double q,
                   TColor colour) override;
    void ShowParam(int type, double gain, double x, float frequency, double q, TColor colour);
    void SetParameterDisplay(bool on);
    // n is clamped to 0..4096.
    void DrawCurveFill(int type, const double* y, int n) override;
    void SetCurveDisplay(bool on) override;
    void CuveDisplayPaint();
    void DrawTextA(int x, int y, int size, TColor colour, const QString& fontName,
                   const QString& text);
    void TextPaint();
    void DrawLine(double x, TColor colour, bool square);
    void LinePaint();
    void SetLineSize(int size) { lineSize_ = size; }

    // --- properties ---
    bool AutoRedraw() const { return autoRedraw_; }
    TColor AxisColor() const { return axisColor_; }
    TMyAxisStyle AxisStyle() const { return axisStyle_; }
    TMyAxisFormat XAxisFormat() const { return xAxisFormat_; }
    TMyAxisFormat YAxisFormat() const { return yAxisFormat_; }
    bool ShowXLabel() const { return showXLabel_; }
    bool ShowYLabel() const { return showYLabel_; }
    bool YAutoScale() const { return yAutoScale_; }
    bool XAutoScale() const { return xAutoScale_; }
    double YLabelScale() const { return yLabelScale_; }
    double YMax() const { return yMax_; }
    double YMin() const { return yMin_; }
    double XMax() const { return xMax_; }
    double XMin() const { return xMin_; }
    bool ShowCoordinates() const { return showCoordinates_; }
    int YLabelPrecision() const { return yLabelPrecision_; }
    int XLabelPrecision() const { return xLabelPrecision_; }
    int XLabelDigits() const { return xLabelDigits_; }
    int YLabelDigits() const { return yLabelDigits_; }
    TStringFloatFormat YLabelFormat() const { return yLabelFormat_; }
    TStringFloatFormat XLabelFormat() const { return xLabelFormat_; }
    int PointSize() const { return pointSize_; }
    bool MouseControl() const { return mouseControl_; }
    void SetMouseControl(bool on) { mouseControl_ = on; }
    bool ShowVertGrid() const { return showVertGrid_; }
    bool ShowHorzGrid() const { return showHorzGrid_; }
    bool ShowVertTicks() const { return showVertTicks_; }
    bool ShowHorzTicks() const { return showHorzTicks_; }
    int VertTickLength() const { return vertTickLength_; }
    int HorzTickLength() const { return horzTickLength_; }
    int NumVertGrid() const { return numVertGrid_; }
    int NumHorzGrid() const { return numHorzGrid_; }
    TColor GridColor() const { return gridColor_; }
    double MouseX() const { return mouseX_; }
    double MouseY() const { return mouseY_; }
    bool ShowXTitle() const { return showXTitle_; }
    bool ShowYTitle() const { return showYTitle_; }
    bool ShowPlotTitle() const { return showPlotTitle_; }
    // Layer pages only once the control is first painted: a plot on a page
    // that is never shown costs no image memory and no drawing. Curves,
    // blocks and geometry are kept meanwhile; the first paint draws them.
    void SetLayersWhenShown(bool on) { layersWhenShown_ = on; }
    bool LayersAllocated() const { return !layersWhenShown_ || shown_; }
    const QString& XTitle() const { return xTitle_; }
    const QString& YTitle() const { return yTitle_; }
    const QString& YLabel() const { return yLabel_; }
    const QString& PlotTitle() const { return plotTitle_; }
    const TPlotFont& PlotTitleFont() const { return plotTitleFont_; }
    const TPlotFont& AxisTitleFont() const { return axisTitleFont_; }
    const TPlotFont& AxisLabelFont() const { return axisLabelFont_; }
    const TPlotFont& MouseCoordFont() const { return mouseCoordFont_; }
    TFFTNumber FFTNuimber() const { return fftNumber_; }
    void SetFFTNuimber(TFFTNumber v) { fftNumber_ = v; }
    TSampleRate SampleRate() const { return sampleRate_; }
    void SetSampleRate(TSampleRate v) { sampleRate_ = v; }
    // Background colour (the paint box's Color).
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Whether the control counts as visible for drawing: not explicitly hidden.
    bool Visible() const;

    virtual void SetAxisColor(TColor v);
    virtual void SetAxisStyle(TMyAxisStyle v);
    virtual void SetYAxisFormat(TMyAxisFormat v);
    virtual void SetXAxisFormat(TMyAxisFormat v);
    virtual void SetYLabelFormat(TStringFloatFormat v);
    virtual void SetXLabelFormat(TStringFloatFormat v);
    virtual void SetYLabelPrecision(int v);
    virtual void SetXLabelPrecision(int v);
    virtual void SetYLabelDigits(int v);
    virtual void SetXLabelDigits(int v);
    virtual void SetShowXLabel(bool v);
    virtual void SetShowYLabel(bool v);
    virtual void SetShowCoordinates(bool v);
    virtual void SetYAutoScale(bool v);
    virtual void SetXAutoScale(bool v);
    virtual void SetYLabelScale(double v);
    virtual void SetYMax(double v);
    virtual void SetYMin(double v);
    virtual void SetXMax(double v);
    virtual void SetXMin(double v);
    virtual void SetPointSize(int v);
    virtual void SetShowHorzGrid(bool v);
    virtual void SetShowVertGrid(bool v);
    virtual void SetShowHorzTicks(bool v);
    virtual void SetShowVertTicks(bool v);
    virtual void SetHorzTickLength(int v);
    virtual void SetVertTickLength(int v);
    virtual void SetNumHorzGrid(int v);
    virtual void SetNumVertGrid(int v);
    virtual void SetGridColor(TColor v);
    virtual void SetAutoRedraw(bool v);
    virtual void SetShowXTitle(bool v);
    virtual void SetShowYTitle(bool v);
    virtual void SetShowPlotTitle(bool v);
    virtual void SetXTitle(const QString& v);
    virtual void SetYTitle(const QString& v);
    virtual void SetYLabel(const QString& v);
    virtual void SetPlotTitle(const QString& v);
    virtual void SetPlotTitleFont(const TPlotFont& v);
    virtual void SetAxisTitleFont(const TPlotFont& v);
    virtual void SetAxisLabelFont(const TPlotFont& v);
    virtual void SetMouseCoordFont(const TPlotFont& v);

    // --- ranges, per-plot accessors, copying ---
    void SetXYMinMax(double xMin, double xMax, double yMin, double yMax);
    void FindXMaxMin();
    void FindYMaxMin();
    void CompareMaxMin();
    void CalculateLogMaxMin();
    bool SetPlotColor(TColor colour, int id);
    bool SetPlotStyle(int style, int id);
    bool GetPlotStyle(int& style, int id) const;
    bool GetPlotColor(TColor& colour, int id) const;
    bool GetPlotNumPoints(int& n, int id) const;
    // Copy at most `room` values (the original trusted the caller's buffer).
    bool GetPlotX(double* x, int room, int id) const;
    bool GetPlotY(double* y, int room, int id) const;
    int GetPlotWidth() const;
    int GetPlotHeight() const;
    // The main page's top-left corner in the control: where the plot pixels
    // of GetBlockPos, GetPlotWidth and GetPlotHeight start.
    QPoint PlotOrigin() const;
    // Plot value at a control pixel.
    double PlotX(double px) const;
    double PlotY(double py) const;
    void DrawMouseCoord();
    virtual void Change();
    void AssignPlot(const LMyFFTDrawHpLp6dB& other);
    void AssignPlotData(const LMyFFTDrawHpLp6dB& other);
    void AppendPlotData(const LMyFFTDrawHpLp6dB& other);
    void AssignPlotProperties(const LMyFFTDrawHpLp6dB& other);

    // The control's own pan, zoom and band-zoom (not wired to the platform's
    // mouse events; a caller routes them).
    virtual void MouseDown1(Qt::MouseButton button, Qt::KeyboardModifiers keys,
                            Qt::MouseButtons buttons, int X, int Y);
    virtual void MouseMove1(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, int X, int Y);
    virtual void MouseUp1(Qt::MouseButton button, Qt::KeyboardModifiers keys,
                          Qt::MouseButtons buttons, int X, int Y);
    virtual void DblClick1();

    // --- inspection (tests, benchmarks) ---
    const TPlotList& PlotList() const { return *list_; }
    const TPaintPage& MainPage() const { return *mainPage_; }
    const TPaintPage& XLabelPage() const { return *xLabelPage_; }
    const TPaintPage& YLabelPage() const { return *yLabelPage_; }
    const TPaintPage& CoordPage() const { return *coordPage_; }
    const plotgeo::LayoutOut& LastLayout() const { return layout_; }
    // The x label texts last drawn.
    const std::vector<QString>& XLabelTexts() const { return xLabelTexts_; }
    const std::vector<QString>& YLabelTexts() const { return yLabelTexts_; }
    // The text lines of the boxes painted in the last overlay pass.
    const std::vector<QString>& BoxTexts() const { return boxTexts_; }
    // The blocks' labels painted in the last overlay pass: the block's slot,
    // the text, and its text box in main-page pixels.
    struct ShownLabel {
        int slot;
        QString text;
        QRect box;
    };
    const std::vector<ShownLabel>& BlockLabelsShown() const { return blockLabels_; }
    // The free text as last set (DrawTextA) and where it starts.
    const QString& FreeTextShown() const { return text_.text; }
    QPoint FreeTextAt() const { return {text_.x, text_.y}; }
    // The whole control as the screen shows it.
    QImage Snapshot();
    plotgeo::Axes Geometry() const;

  signals:
    void OnChange(QObject* sender);
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons,
                     int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons,
                   int x, int y);
    void OnDblClick();
    void OnPaint();

  protected:
    // Which lines a band's box shows; curveDisplay: the selected band's box.
    virtual plotgeo::BoxClass BoxClassOf(int type, bool curveDisplay) const;

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    struct Block {
        double x = 0, y = 0;
        TColor colour = 0;
        int kind = 0;
        bool hidden = false;
        QPoint screen;
        double sx = 0, sy = 0;
        double frequency = 0, gain = 0, q = 0, code = 0;
    };
    struct Param {
        int type = 0;
        double gain = 0, x = 0;
        float frequency = 0;
        double q = 0;
        TColor colour = 0;
    };
    struct FreeText {
        int x = 0, y = 0, size = 0;
        QString font;
        TColor colour = 0;
        QString text;
    };
    struct Line {
        double x = 0;
        int squareY = 0;
        TColor colour = 0;
        bool square = false, on = false;
    };

    void SetProperties();
    void Initialize();
    void CleanUp();
    void R1();
    void R2();
    void R3();
    void AfterData();
    bool AddPlot(const double* x, const double* y, int n, int id, TColor colour, int style);
    void DrawOnePlotOn(class QPainter& p, const TPlotListMember& m);
    void DrawGridOn(QPainter& p);
    void DrawTicksOn(QPainter& p);
    void DrawAxisOn(QPainter& p);
    // Within reach of the page: a block further off changes no pixel of it.
    bool BlockNearPage(const Block& b) const;
    // Its screen point now: the shape's centre.
    QPoint BlockPoint(const Block& b) const;
    // The block's label (its number, "HPF" or "LPF"), its font, and its text
    // box where the block's rule puts it.
    ShownLabel BlockLabelOf(int i, const Block& b, QFont& font) const;
    void DrawBlockShape(QPainter& p, const Block& b, const ShownLabel& label,
                        const QFont& labelFont);
    void ShowParamOn(QPainter& p, plotgeo::BoxClass c, double gain, double x, double frequency,
                     double q, TColor colour);
    void PaintOverlays();
    void InvalidateOverlays() { overlaysValid_ = false; }
    void InvalidateFill() { fillValid_ = false, overlaysValid_ = false; }
    void BuildFill();
    void FixAxisFormat(bool xAxis);
    struct LabelWidths {
        int label = 0, coord = 0;
    };
    LabelWidths WidestLabels(const QFont& labelFont, const QFont& coordFont) const;

    std::unique_ptr<TPlotList> list_;
    std::unique_ptr<TPaintPage> mainPage_, xLabelPage_, xTitlePage_, yLabelPage_, yTitlePage_,
        yTitleScratch_, plotTitlePage_, rightMarginPage_, coordPage_;
    QImage curves_;  // the main page before overlays
    bool overlaysValid_ = false;
    bool dirty_ = true;
    bool inPaint_ = false;  // state changed with AutoRedraw off: the next paint redraws
    std::vector<QPoint> runScratch_;
    bool coordShown_ = false;  // the read-out lies on top until the main page is copied again
    plotgeo::LayoutOut layout_;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool layersWhenShown_ = false, shown_ = false;
    bool layoutHeld_ = false, layoutWanted_ = false;

    bool autoRedraw_ = true;
    TColor axisColor_ = 0x008C00, gridColor_ = 0x004800, color_ = 0xF0F0F0;
    TMyAxisStyle axisStyle_ = plotgeo::asCenteredBox;
    TMyAxisFormat xAxisFormat_ = plotgeo::afLinear, yAxisFormat_ = plotgeo::afLinear;
    bool showXLabel_ = true, showYLabel_ = true, yAutoScale_ = true, xAutoScale_ = true;
    double yLabelScale_ = 1.0, yMax_ = 18, yMin_ = -18, xMax_ = 4130, xMin_ = 1030;
    double lxMin_ = 0, lxMax_ = 0, lyMin_ = 0, lyMax_ = 0;
    bool showCoordinates_ = true;
    int yLabelPrecision_ = 5, xLabelPrecision_ = 4, xLabelDigits_ = 4, yLabelDigits_ = 4;
    TStringFloatFormat yLabelFormat_ = plotgeo::sffGeneral, xLabelFormat_ = plotgeo::sffGeneral;
    int pointSize_ = 2;
    bool mouseControl_ = true;
    bool showVertGrid_ = true, showHorzGrid_ = true, showVertTicks_ = true, showHorzTicks_ = true;
    int vertTickLength_ = 0, horzTickLength_ = 0, numVertGrid_ = 10, numHorzGrid_ = 11;
    double mouseX_ = 0, mouseY_ = 0;
    bool showXTitle_ = false, showYTitle_ = false, showPlotTitle_ = false;
    QString xTitle_, yTitle_, yLabel_, plotTitle_;
    TPlotFont plotTitleFont_, axisTitleFont_, axisLabelFont_, mouseCoordFont_;
    TFFTNumber fftNumber_ = plotgeo::n4096;
    TSampleRate sampleRate_ = plotgeo::n48000;

    std::array<Block, kBlockSlots> blocks_{};
    Param param_;
    bool curveDisplay_ = false, parameterDisplay_ = false;
    std::vector<double> fillCurve_ = std::vector<double>(kFillPoints, 0.0);
    FreeText text_;
    Line line_;
    int lineSize_ = 0;
    // The filled curve, flattened once per change of curve, box or geometry.
    bool fillValid_ = false;
    std::vector<QPointF> fillOutline_, fillPolygon_;
    QImage fillLayer_;  // outline and fill, premultiplied, over fillLayerPos_
    QPoint fillLayerPos_;

    QPoint lastMouse_, bandStart_;
    bool panDrag_ = false, zoomDrag_ = false, bandDrag_ = false;
    std::unique_ptr<QRect> band_;

    std::vector<QString> xLabelTexts_, yLabelTexts_, boxTexts_;
    std::vector<ShownLabel> blockLabels_;
};

// The settings with which the main window places its channel plots.
void ApplyMainWindowPlotSettings(LMyFFTDrawHpLp6dB& plot, int width = 1070, int height = 255);

}  // namespace ostrel
