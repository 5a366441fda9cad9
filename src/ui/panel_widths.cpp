#include "ui/panel_widths.h"

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

// `total` pixels in proportion to `weights`, the rounding left over going to
// the last one so that nothing is lost.
QList<int> proportional(int total, const QList<int>& weights) {
  const qint64 sum = std::accumulate(weights.begin(), weights.end(), qint64(0));
  QList<int> shares;
  int given = 0;
  for (qsizetype i = 0; i < weights.size(); ++i) {
    const int share = sum > 0 ? int(qint64(total) * weights[i] / sum) : 0;
    shares << share;
    given += share;
  }
  if (!shares.isEmpty()) shares.last() += total - given;
  return shares;
}

}  // namespace

QList<int> shareWidth(int available, const QList<PanelWidth>& panels) {
  available = std::max(available, 0);
  QList<int> widths;
  int designedTotal = 0;
  int minimumTotal = 0;
  for (const PanelWidth& p : panels) {
    widths << p.designed;
    designedTotal += p.designed;
    minimumTotal += p.minimum;
  }
  if (available >= designedTotal) return widths;

  if (available <= minimumTotal) {
    QList<int> minimums;
    for (const PanelWidth& p : panels) minimums << p.minimum;
    return proportional(available, minimums);
  }

  // Panels whose share falls under their minimum are held there, one round at
  // a time, until every other share is at least its minimum.
  QList<bool> held(panels.size(), false);
  for (;;) {
    int free = available;
    QList<int> weights;
    QList<qsizetype> flexible;
    for (qsizetype i = 0; i < panels.size(); ++i) {
      if (held[i]) {
        free -= panels[i].minimum;
      } else {
        weights << panels[i].designed;
        flexible << i;
      }
    }
    const QList<int> shares = proportional(free, weights);
    bool settled = true;
    for (qsizetype k = 0; k < flexible.size(); ++k) {
      if (shares[k] < panels[flexible[k]].minimum) {
        held[flexible[k]] = true;
        settled = false;
      }
    }
    if (!settled) continue;
    for (qsizetype i = 0; i < panels.size(); ++i)
      if (held[i]) widths[i] = panels[i].minimum;
    for (qsizetype k = 0; k < flexible.size(); ++k) widths[flexible[k]] = shares[k];
    return widths;
  }
}

}  // namespace ui
