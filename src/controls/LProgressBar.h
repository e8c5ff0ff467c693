#pragma once
// Vertical segmented level meter: a column of segments in three colour zones
// (top, middle, bottom) on a black panel. The owner sets Position; the meter
// lights that share of the segments from the bottom up. Whether a segment is
// lit is held only in its fill colour (the zone's lit or unlit colour).
//
// Segment k (1 at the top .. N at the bottom) is the child LShape named
// "shape<k>"; the numbers stay consecutive after every zone change.

#include <QColor>
#include <QFrame>
#include <array>
#include <cstdint>
#include <vector>

class LShape;

// Zones and colours of a meter configuration (platform colour values 0x00BBGGRR).
struct LMeterZones {
    int firstNum;
    int secondNum;
    int thirdNum;
    int max;
    std::uint32_t secondColor = 0x008080;
    std::uint32_t lSecondColor = 0x00FFFF;
};

namespace ostrel {
// Defaults of a new meter.
inline constexpr std::uint32_t kMeterFirstColor = 0x000080;    // dark red
inline constexpr std::uint32_t kMeterSecondColor = 0x008080;   // dark yellow
inline constexpr std::uint32_t kMeterThirdColor = 0x008000;    // dark green
inline constexpr std::uint32_t kMeterLFirstColor = 0x0000FF;   // red
inline constexpr std::uint32_t kMeterLSecondColor = 0x00FFFF;  // yellow
inline constexpr std::uint32_t kMeterLThirdColor = 0x00FF00;   // bright green
inline constexpr int kMeterWidth = 14;
inline constexpr int kMeterHeight = 132;
// The main window's meters (all 14 pixels wide); one Position step is one segment.
inline constexpr LMeterZones kChannelLevelMeter{1, 3, 4, 8};
inline constexpr LMeterZones kGateLevelMeter{1, 2, 6, 9};
inline constexpr LMeterZones kLimitIndicator{0, 1, 0, 1, 0x004E9B, 0x46A3FF};
}  // namespace ostrel

class LProgressBar : public QFrame {
    Q_OBJECT
  public:
    explicit LProgressBar(QWidget* parent = nullptr);
    // A meter of one of the configurations above and of that size, as
    // Configure and a resize leave one.
    LProgressBar(QWidget* parent, const LMeterZones& zones, QSize size);

    // Zone counts and maximum of one of the configurations above.
    void Configure(const LMeterZones& zones);

    int GetPosition() const { return position_; }
    void SetPosition(int value);
    int GetMax() const { return max_; }
    void SetMax(int value) { max_ = value; }  // takes effect at the next position change
    int GetMin() const { return min_; }
    void SetMin(int value) { min_ = value; }

    int GetFirstNum() const { return nums_[0]; }
    void SetFirstNum(int count) { SetZoneCount(0, count); }
    int GetSecondNum() const { return nums_[1]; }
    void SetSecondNum(int count) { SetZoneCount(1, count); }
    int GetThirdNum() const { return nums_[2]; }
    void SetThirdNum(int count) { SetZoneCount(2, count); }

    QColor GetFirstColor() const { return unlit_[0]; }
    void SetFirstColor(const QColor& colour) { SetUnlitColour(0, colour); }
    QColor GetSecondColor() const { return unlit_[1]; }
    void SetSecondColor(const QColor& colour) { SetUnlitColour(1, colour); }
    QColor GetThirdColor() const { return unlit_[2]; }
    void SetThirdColor(const QColor& colour) { SetUnlitColour(2, colour); }
    QColor GetLFirstColor() const { return lit_[0]; }
    void SetLFirstColor(const QColor& colour) { SetLitColour(0, colour); }
    QColor GetLSecondColor() const { return lit_[1]; }
    void SetLSecondColor(const QColor& colour) { SetLitColour(1, colour); }
    QColor GetLThirdColor() const { return lit_[2]; }
    void SetLThirdColor(const QColor& colour) { SetLitColour(2, colour); }

    int SegmentCount() const { return static_cast<int>(segments_.size()); }
    // Segment k, 1 at the top .. SegmentCount() at the bottom.
    LShape* Segment(int k) const { return segments_.at(k - 1); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    LProgressBar(QWidget* parent, const std::array<int, 3>& counts, QSize size);
    void SetZoneCount(int zone, int count);
    void SetUnlitColour(int zone, const QColor& colour);
    void SetLitColour(int zone, const QColor& colour);
    void LayoutSegments();
    int ZoneStart(int zone) const;

    std::vector<LShape*> segments_;  // top to bottom
    std::array<int, 3> nums_{1, 1, 3};
    std::array<QColor, 3> unlit_;
    std::array<QColor, 3> lit_;
    int position_ = 0;
    int max_ = 100;
    int min_ = 0;
};
