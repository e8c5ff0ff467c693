/*
 * Keeps the plots of the phase view as a singly linked list of members keyed by id, each owning
 * copies of its x and y arrays. AddPlot inserts new ids at the head or refills an existing member,
 * and RemovePlot and Clear free members. TPaintPage sizes and clears the off-screen bitmap a page
 * draws into.
 */
#include "LMyFFTDrawPhase.h"

#include <QPainter>
#include <algorithm>

namespace ostrel {

TPlotListMember::TPlotListMember(const TPlotListMember& o)
    : X(o.X), Y(o.Y), Color(o.Color), Style(o.Style), NumPoints(o.NumPoints), Id(o.Id) {}

void TPlotListMember::FreeData() {
    X.clear();
    // shrink_to_fit asks to release the capacity as well as emptying the arrays.
    X.shrink_to_fit();
    Y.clear();
    Y.shrink_to_fit();
}

// Each member is pushed onto the head, so the copy holds the members in reverse order.
TPlotList::TPlotList(const TPlotList& other) {
    for (const TPlotListMember* m = other.Head; m; m = m->Next) {
        auto* copy = new TPlotListMember(*m);
        copy->Next = Head;
        Head = copy;
    }
}

TPlotList::~TPlotList() {
    Clear();
}

bool TPlotList::AddPlot(const double* x, const double* y, int n, int id, TColor colour, int style) {
    // A negative count or a null array stores an empty plot rather than failing.
    if (n < 0 || !x || !y) n = 0;
    TPlotListMember* m = nullptr;
    const bool existed = FindPlot(id, m);
    // An existing id keeps its colour and style; only its points are replaced.
    if (!existed) {
        m = new TPlotListMember;
        m->Id = id;
        m->Color = colour;
        m->Style = style;
        m->Next = Head;
        Head = m;
    }
    m->X.assign(x, x + n);
    m->Y.assign(y, y + n);
    m->NumPoints = n;
    return existed;
}

bool TPlotList::RemovePlot(int id) {
    TPlotListMember* prev = nullptr;
    for (TPlotListMember* m = Head; m; prev = m, m = m->Next) {
        if (m->Id != id) continue;
        (prev ? prev->Next : Head) = m->Next;
        delete m;
        return true;
    }
    return false;
}

bool TPlotList::FindPlot(int id, TPlotListMember*& member) const {
    for (member = Head; member; member = member->Next)
        if (member->Id == id) return true;
    return false;
}

void TPlotList::Clear() {
    while (Head) {
        TPlotListMember* next = Head->Next;
        delete Head;
        Head = next;
    }
}

void TPlotList::AppendList(const TPlotList& other) {
    // Appending a list to itself would refill each member from its own arrays, so it is skipped.
    if (&other == this) return;
    for (const TPlotListMember* m = other.Head; m; m = m->Next)
        AddPlot(m->X.data(), m->Y.data(), m->NumPoints, m->Id, m->Color, m->Style);
}

void TPaintPage::SetPageRect(int left, int top, int right, int bottom, bool allocate) {
    const int w = std::max(0, right - left), h = std::max(0, bottom - top);
    // The bitmap is replaced only when the size changes. With allocate false, the bitmap becomes a
    // null image.
    if (Bitmap.width() != w || Bitmap.height() != h)
        Bitmap = allocate ? QImage(w, h, QImage::Format_RGB32) : QImage();
    BitmapRect = QRect(0, 0, w, h);
    ControlRect = QRect(left, top, w, h);
}

void TPaintPage::ClearPage(const QColor& colour) {
    if (!Bitmap.isNull()) Bitmap.fill(colour);
}

void TPaintPage::SetPageFont(const QFont& font, const QColor& colour) {
    Font = font;
    FontColor = colour;
}

plotgeo::BoxClass LMyFFTDrawPhase::BoxClassOf(int type, bool curveDisplay) const {
    return plotgeo::BoxClassPhase(type, curveDisplay);
}

}  // namespace ostrel
