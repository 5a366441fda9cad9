#pragma once

#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace db::detail {

// A cell's value in storage form: integers and scaled numerics as their
// unscaled 64-bit integer, floating point as double, dates as the Julian day,
// times in ten-thousandths of a second, date-times as day * units-per-day +
// time, booleans as 0/1, text and blobs as bytes (text in its character set).
struct CellRef {
  bool null = true;
  std::uint64_t raw = 0;
  std::string_view bytes;

  std::int64_t i64() const { return static_cast<std::int64_t>(raw); }
  double f64() const {
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
  }
};

template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
inline std::uint64_t rawOf(Integer v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}
inline std::uint64_t rawOf(double v) {
  std::uint64_t r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}

// Cells of one row being assembled or edited.
class RowBuilder {
 public:
  void reset(int columns) {
    nulls_.assign(static_cast<size_t>(columns), 1);
    raw_.assign(static_cast<size_t>(columns), 0);
    length_.assign(static_cast<size_t>(columns), 0);
    var_.clear();
  }
  int columns() const { return static_cast<int>(raw_.size()); }

  void setNull(int i) {
    nulls_[static_cast<size_t>(i)] = 1;
    raw_[static_cast<size_t>(i)] = 0;
    length_[static_cast<size_t>(i)] = 0;
  }
  void setRaw(int i, std::uint64_t raw) {
    nulls_[static_cast<size_t>(i)] = 0;
    raw_[static_cast<size_t>(i)] = raw;
    length_[static_cast<size_t>(i)] = 0;
  }
  void setBytes(int i, std::string_view bytes) {
    nulls_[static_cast<size_t>(i)] = 0;
    raw_[static_cast<size_t>(i)] = var_.size();
    length_[static_cast<size_t>(i)] = static_cast<std::uint32_t>(bytes.size());
    var_.append(bytes);
  }
  void set(int i, const CellRef& cell, bool isBytes) {
    if (cell.null) {
      setNull(i);
    } else if (isBytes) {
      setBytes(i, cell.bytes);
    } else {
      setRaw(i, cell.raw);
    }
  }

  CellRef cell(int i, bool isBytes) const {
    const auto k = static_cast<size_t>(i);
    CellRef c;
    c.null = nulls_[k] != 0;
    if (c.null) return c;
    if (isBytes) {
      c.bytes = std::string_view(var_).substr(raw_[k], length_[k]);
    } else {
      c.raw = raw_[k];
    }
    return c;
  }

 private:
  friend class Row;
  std::vector<std::uint8_t> nulls_;
  std::vector<std::uint64_t> raw_;
  std::vector<std::uint32_t> length_;
  std::string var_;
};

// One fetched row in a single allocation: null flags, one 8-byte cell per
// column (for bytes: offset and length into the tail), then the bytes.
class Row {
 public:
  Row() = default;
  // `isBytes(i)` tells which columns hold bytes.
  template <typename IsBytes>
  static Row from(const RowBuilder& b, IsBytes isBytes) {
    const size_t n = b.raw_.size();
    const size_t head = cellsOffset(n) + n * 8;
    Row row;
    row.size_ = static_cast<std::uint32_t>(head + b.var_.size());
    row.data_ = std::make_unique<std::uint8_t[]>(row.size_);
    std::memcpy(row.data_.get(), b.nulls_.data(), n);
    for (size_t i = 0; i < n; ++i) {
      std::uint64_t cell = b.raw_[i];
      if (isBytes(static_cast<int>(i))) {
        cell = (cell << 32) | b.length_[i];
      }
      std::memcpy(row.data_.get() + cellsOffset(n) + i * 8, &cell, 8);
    }
    if (!b.var_.empty()) std::memcpy(row.data_.get() + head, b.var_.data(), b.var_.size());
    row.columns_ = static_cast<std::uint32_t>(n);
    return row;
  }

  bool isNull(int i) const { return data_[static_cast<size_t>(i)] != 0; }

  CellRef cell(int i, bool isBytes) const {
    CellRef c;
    c.null = isNull(i);
    if (c.null) return c;
    std::uint64_t raw;
    std::memcpy(&raw, data_.get() + cellsOffset(columns_) + static_cast<size_t>(i) * 8, 8);
    if (isBytes) {
      const size_t tail = cellsOffset(columns_) + columns_ * size_t{8};
      c.bytes = std::string_view(reinterpret_cast<const char*>(data_.get()) + tail + (raw >> 32),
                                 raw & 0xFFFFFFFFu);
    } else {
      c.raw = raw;
    }
    return c;
  }

  // Loads every cell into `b` for editing.
  template <typename IsBytes>
  void copyTo(RowBuilder& b, IsBytes isBytes) const {
    b.reset(static_cast<int>(columns_));
    for (std::uint32_t i = 0; i < columns_; ++i) {
      const bool bytes = isBytes(static_cast<int>(i));
      b.set(static_cast<int>(i), cell(static_cast<int>(i), bytes), bytes);
    }
  }

 private:
  static size_t cellsOffset(size_t n) { return (n + 7) & ~size_t{7}; }
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint32_t size_ = 0;
  std::uint32_t columns_ = 0;
};

}  // namespace db::detail
