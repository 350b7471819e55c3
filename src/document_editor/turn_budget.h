#pragma once

#include <QtGlobal>

// Work the UI thread does in the background, in slices (the page laying out the rest of a long
// note, the note measuring its blocks, the autosave preparing its text), shares one budget per
// turn of the event loop: the slices that fall into one turn take about turnNs together, so the
// window answers between turns however many of these jobs run at once.
namespace TurnBudget {

// What the background slices of one turn take together. With the turn's other work (a paint, an
// event) it stays well under a frame even where a busy machine stretches it to twice as long.
inline constexpr qint64 turnNs = 4'000'000;
// The least a slice may take, so that every job moves on even in a turn that is spent.
inline constexpr qint64 leastNs = 500'000;

// How long a slice that starts now may take: at most `wanted`, and no more than what is left of
// this turn's budget (counted from the turn's first slice), yet at least leastNs. Off the UI
// thread, or without a running event loop: `wanted`.
[[nodiscard]] qint64 sliceNs(qint64 wanted);

} // namespace TurnBudget
