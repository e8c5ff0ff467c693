#pragma once
// The PEQ band editor box: one row per equaliser band with its number, value
// boxes for frequency, Q and gain (with optional spin buttons), a type list
// and a bypass button. TMyPEQType10 (eleven types) is the one the main window
// places; TMyPEQType8 (nine types) and TMyPEQAllpass2Steps (seven types, 0.2 dB
// gain steps, locale texts) are the same box with another PeqVariant.
//
// The box holds the band values itself and reports every change, from the user
// or from the set operations, through OnChange; the owner finds the row of a
// user edit with GetNowIndex.
//
// Layout: RePaint lays the rows out when the size differs from the last
// layout (construction records 490 x 420); paintEvent runs it too. A layout
// refills every type list and selects entry 0, so the owner sets the size and
// the row count before it writes band values. Switching the title row or the
// spin buttons moves the controls at the next RePaint without that reset.
// The rows a box starts with are built when it is first shown (or a row's
// control is asked for), in the state those calls would have left them in.

#include <QColor>
#include <QGroupBox>
#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "LPeqEditorTables.h"

class QLabel;
class QPushButton;
class LShape;
class PeqValueEdit;
class PeqUpDown;
class PeqTypeList;

// What distinguishes the three editors.
struct PeqVariant {
    std::span<const char* const> typeTexts;
    int gainStepsPerDb;    // 10: 0.1 dB per position; 5: 0.2 dB
    int typedGainLimitDb;  // a typed gain is brought to -limit..limit
    // Seven-type editor: Q and gain texts in the shortest / three-digit forms
    // with the locale's decimal separator, frequency offsets rounded to three
    // significant digits, rows restored to the saved edit colour, no gain
    // remainder correction in SetEqParamValue.
    bool sevenTypeForms;
};

class TMyPEQBase : public QGroupBox {
    Q_OBJECT
  public:
    using NotifyEvent = std::function<void(QObject* sender)>;
    using MouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                          Qt::KeyboardModifiers shift, int x, int y)>;
    using MouseWheelEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift,
                                               int wheelDelta, QPoint mousePos, bool& handled)>;

    // Rows from `rows` on are built when first used (most owners show a few
    // of the 50); a box with the full count builds them all at once.
    TMyPEQBase(const PeqVariant& variant, QWidget* parent, int rows = ostrel::kPeqMaxRows);
    ~TMyPEQBase() override;

    // Band values (rows 0..49; a row outside that is ignored, getters give 0).
    double GetFreqValue(int row) const;
    // The row's frequency as the device's index (0..300, 170 = 1 kHz).
    int GetFreqIndex(int row) const;
    double GetQValue(int row) const;
    double GetGainValue(int row) const;
    int GetTypeValue(int row) const;
    bool GetBypassValue(int row) const;
    void SetFreqValue(int row, double hz);
    void SetQValue(int row, double qIndex);
    void SetGainValue(int row, double db);
    void SetTypeValue(int row, int type);
    void SetBypassValue(int row, bool bypass);
    void SetEqParamValue(int row, double hz, double qIndex, double db, int type, bool bypass);

    virtual void Change();
    void SetNowIndex(int row);
    int GetPrevIndex() const { return prevIndex_; }
    void SetColor(int row, const QColor& colour);
    void ChangeLanguage();
    void RePaint();

    // Properties.
    void SetOnChange(NotifyEvent handler) { onChange_ = std::move(handler); }
    void SetOnEditMouseDown(MouseEvent handler) { onEditMouseDown_ = std::move(handler); }
    void SetOnPeqTypeMouseWheel(MouseWheelEvent handler) {
        onPeqTypeMouseWheel_ = std::move(handler);
    }
    bool GetUpdownVisable() const { return updownVisable_; }
    void SetUpdownVisable(bool visible);
    bool GetTitleVisable() const { return titleVisable_; }
    void SetTitleVisable(bool visible);
    int GetTopBottomSpace() const { return topBottomSpace_; }
    void SetTopBottomSpace(int space) { topBottomSpace_ = space; }
    int GetChannelNumber() const { return channelNumber_; }
    void SetChannelNumber(int count);
    QColor GetLabelColor() const { return labelColor_; }
    void SetLabelColor(const QColor& colour);
    QColor GetEditBackColor() const { return editBackColor_; }
    void SetEditBackColor(const QColor& colour);
    QColor GetBypassBackColor() const { return bypassBackColor_; }
    void SetBypassBackColor(const QColor& colour);

    // Child controls of a row (for the owner's layout work and for tests).
    QLabel* RowLabel(int row) const { return Built(row).number; }
    PeqValueEdit* FreqEdit(int row) const { return Built(row).freq; }
    PeqValueEdit* QEdit(int row) const { return Built(row).q; }
    PeqValueEdit* GainEdit(int row) const { return Built(row).gain; }
    PeqUpDown* FreqUpDown(int row) const { return BuiltSpins(row).spin[0]; }
    PeqUpDown* QUpDown(int row) const { return BuiltSpins(row).spin[1]; }
    PeqUpDown* GainUpDown(int row) const { return BuiltSpins(row).spin[2]; }
    LShape* SpinFrame(int row, int column) const { return BuiltSpins(row).frame[column]; }
    PeqTypeList* TypeList(int row) const { return Built(row).type; }
    QPushButton* BypassButton(int row) const { return Built(row).bypass; }
    QLabel* TitleLabel(int column) const { return titles_[column]; }

    // Event handlers of the child controls (the Sender is the child).
    void FrequencyKeyDown(PeqValueEdit* sender, int key);
    void FrequencyExit(PeqValueEdit* sender);
    void QfactorKeyDown(PeqValueEdit* sender, int key);
    void QfactorExit(PeqValueEdit* sender);
    void GainKeyDown(PeqValueEdit* sender, int key);
    void GainExit(PeqValueEdit* sender);
    void EditMouseDown(PeqValueEdit* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       int x, int y);
    void FrequencyUpDownClick(PeqUpDown* sender);
    void QfactorUpDownClick(PeqUpDown* sender);
    void GainUpDownClick(PeqUpDown* sender);
    void PeqTypeChange(PeqTypeList* sender);
    void PeqTypeMouseWheel(PeqTypeList* sender, Qt::KeyboardModifiers shift, int wheelDelta,
                           QPoint mousePos, bool& handled);
    void ByPassClick(int row);

  protected:
    // Only the eleven-type editor offers these to its owner.
    int GetNowIndex() const { return nowIndex_; }
    void SetEqTypeString(const QString& text, int type);
    void SetBypassString(const QString& text);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct Row {
        QLabel* number = nullptr;
        PeqValueEdit* freq = nullptr;
        PeqValueEdit* q = nullptr;
        PeqValueEdit* gain = nullptr;
        std::array<PeqUpDown*, 3> spin{};
        std::array<LShape*, 3> frame{};
        PeqTypeList* type = nullptr;
        QPushButton* bypass = nullptr;
        int freqPos = 0;
        int qIndex = ostrel::kPeqQStartIndex;
        int gainPos = 0;
        bool bypassed = false;
        bool spinsParked = false;    // parked before its spin buttons were built
        int typeWhileDeferred = 1;   // the list's selection, while it waits to be built
        std::optional<QColor> face;  // on the bypass button
    };

    void BuildRow(int r);
    // The row's controls, built (as the box would have had them) on first use.
    Row& Built(int row) const;
    // The spin buttons and their frames likewise: only a box that shows them,
    // or asks for them, builds them.
    Row& BuiltSpins(int row) const;
    // The rows a box starts with wait for its first showing (or for the first
    // question about their controls): the main window holds twelve boxes, most
    // of them on pages not shown yet. Until then a row keeps its values only,
    // and what would have been done to its controls waits in `deferred_`, in
    // order, with the language texts of its moment; it runs once they exist.
    void BuildDeferredRows() const;
    // Runs `op` on the row controls now, or once the waiting rows are built.
    void OnRows(std::function<void()> op);
    // A row that a set operation writes: built, unless it waits.
    Row& RowToSet(int row);
    bool Waits(int row) const { return rowsDeferred_ && row < deferredRowCount_; }
    void BuildSpins(int r);
    void FillTypeList(int r, int select);
    void LayoutGeometry(int columnWidth, int rowHeight, bool fillTypes);
    void LayoutTitles(int columnWidth, int rowHeight);
    // `top` is where row 0's band starts (the top space and the title row).
    void LayoutRow(int r, int columnWidth, int rowHeight, int top, bool spins, bool fillTypes);
    void ParkRow(int r);
    bool ValidRow(int row) const { return row >= 0 && row < ostrel::kPeqMaxRows; }
    int ShownRows() const { return channelNumber_; }
    void TakeRow(int row);
    void FinishEdit(int row);
    void SetFace(int row, const QColor& colour);
    void RejectText(PeqValueEdit* box);
    // Enter in a value box, or the focus leaving it: a text naming another
    // value stores it and reports the change; any other shows the row's value
    // again.
    void TakeTypedValue(PeqValueEdit* box, bool onExit);

    // Texts of the variant.
    QString QText(int qIndex) const;
    QString GainTextOfDb(double db) const;
    QString GainTextOfPosition(int position) const;
    int FreqPositionOf(double hz) const;
    QColor RestoreColour() const;

    void StoreFreq(int row, int position);
    void StoreQ(int row, int qIndex);
    void StoreGain(int row, int position);

    PeqVariant variant_;
    // Rows past builtRows_ have their values but no controls yet.
    mutable std::array<Row, ostrel::kPeqMaxRows> rows_;
    mutable int builtRows_ = 0;
    bool rowsDeferred_ = false;
    int deferredRowCount_ = 0;
    std::vector<std::function<void()>> deferred_;
    bool laidOut_ = false;  // a layout since construction parked the rows past the count
    std::array<QLabel*, 6> titles_{};
    std::vector<QString> typeTexts_;
    QString bypassText_;
    QColor savedEditColor_{Qt::black};

    NotifyEvent onChange_;
    MouseEvent onEditMouseDown_;
    MouseWheelEvent onPeqTypeMouseWheel_;
    bool updownVisable_ = false;
    bool titleVisable_ = false;
    int topBottomSpace_ = ostrel::kPeqDefaultTopBottomSpace;
    int channelNumber_ = ostrel::kPeqMaxRows;
    QColor labelColor_{Qt::black};
    QColor editBackColor_{Qt::black};
    QColor bypassBackColor_{Qt::black};
    int nowIndex_ = 0;
    int prevIndex_ = 0;
    int laidOutWidth_ = ostrel::kPeqConstructWidth;
    int laidOutHeight_ = ostrel::kPeqConstructHeight;
    bool geometryStale_ = false;  // title row or spin buttons switched since the layout
};
