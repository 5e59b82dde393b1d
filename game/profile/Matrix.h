// A fixed-shape table over one flat row-major array; the profile keeps costume ownership in a 10 by 20 one.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace SaveUtility {

template <class T> class Matrix {
public:
    Matrix(int row, int column) : _row(row), _column(column), array(static_cast<size_t>(row * column)) {}

    // Cell (i, j) is array[j + i * column]. Both indices are checked, so a bad column never lands in a
    // neighbouring row.
    typename std::vector<T>::reference operator()(int i, int j) { return array[Index(i, j)]; }
    typename std::vector<T>::const_reference operator()(int i, int j) const { return array[Index(i, j)]; }

    int rows() const { return _row; }
    int columns() const { return _column; }
    const std::vector<T>& cells() const { return array; }
    // Stored cells, brought to row * column: missing cells take the default, extra ones are dropped.
    void SetCells(std::vector<T> cells) {
        cells.resize(array.size());
        array = std::move(cells);
    }

    friend bool operator==(const Matrix&, const Matrix&) = default;

private:
    size_t Index(int i, int j) const {
        if (i < 0 || i >= _row || j < 0 || j >= _column)
            throw std::out_of_range("matrix cell (" + std::to_string(i) + ", " + std::to_string(j) +
                                    ") is outside " + std::to_string(_row) + " by " +
                                    std::to_string(_column));
        return static_cast<size_t>(j + i * _column);
    }

    int _row;
    int _column;
    std::vector<T> array;
};

} // namespace SaveUtility
