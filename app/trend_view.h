#pragma once
// The health trend window as the main window drives it. It lives in the trend
// module, with Qt Charts, which is loaded the first time the trend is asked for.

class QWidget;
class TTrendHistory;

class ITrendView {
public:
    // The window itself, owned by the parent it was made with.
    virtual QWidget* Widget() = 0;
    // The history changed: redraws when visible and out of date.
    virtual void Refresh() = 0;

protected:
    ~ITrendView() = default;
};

// The module's factory: a trend window drawing from `history`, which must
// outlive it.
using TMakeTrendView = ITrendView* (*)(const TTrendHistory& history, QWidget* parent);
inline constexpr char MakeTrendViewFunction[] = "IrigmonMakeTrendView";
