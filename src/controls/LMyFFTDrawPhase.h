#pragma once
// The curve list and the layer pages of the response plot controls, and the
// phase plot variant, which differs from LMyFFTDrawHpLp6dB only in which
// lines a band's parameter box shows.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <vector>

#include "LMyFFTDrawHpLp6dB.h"

namespace ostrel {

// One curve: its points, colour, drawing style and plot id.
struct TPlotListMember {
    TPlotListMember() = default;
    // Deep copy; Next is null.
    TPlotListMember(const TPlotListMember& other);
    TPlotListMember& operator=(const TPlotListMember&) = delete;
    void FreeData();

    std::vector<double> X, Y;
    TColor Color = 0;
    int Style = psLine;
    int NumPoints = 0;
    int Id = 0;
    TPlotListMember* Next = nullptr;
};

// The curves of one control, newest first, keyed by plot id.
class TPlotList {
  public:
    TPlotList() = default;
    // Deep copy in reverse order.
    TPlotList(const TPlotList& other);
    TPlotList& operator=(const TPlotList&) = delete;
    ~TPlotList();

    // Adds the plot at the head, or gives an existing id the new points (it
    // keeps its place, colour and style). True when the id existed. A
    // negative n or missing arrays count as no points.
    bool AddPlot(const double* x, const double* y, int n, int id, TColor colour, int style);
    bool RemovePlot(int id);
    bool FindPlot(int id, TPlotListMember*& member) const;
    void Clear();
    // Adds every plot of other through AddPlot, from other's head.
    void AppendList(const TPlotList& other);

    TPlotListMember* Head = nullptr;
};

// One off-screen layer: its image and where it lies on the control.
class TPaintPage {
  public:
    // Sizes below zero are taken as zero. Without `allocate` a bitmap of
    // another size is let go and none is made.
    void SetPageRect(int left, int top, int right, int bottom, bool allocate = true);
    void ClearPage(const QColor& colour);
    void SetPageFont(const QFont& font, const QColor& colour);

    QImage Bitmap;
    QRect ControlRect;  // control pixels
    QRect BitmapRect;   // (0, 0, width, height)
    QFont Font;
    QColor FontColor;
};

class LMyFFTDrawPhase : public LMyFFTDrawHpLp6dB {
    Q_OBJECT
  public:
    explicit LMyFFTDrawPhase(QWidget* owner = nullptr) : LMyFFTDrawHpLp6dB(owner) {}
    explicit LMyFFTDrawPhase(const LMyFFTDrawPhase& other) : LMyFFTDrawHpLp6dB(other) {}

  protected:
    plotgeo::BoxClass BoxClassOf(int type, bool curveDisplay) const override;
};

}  // namespace ostrel
