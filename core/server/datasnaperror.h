#pragma once

#include <QString>

#include <stdexcept>

// A failed server call: connection, protocol or server error.
class DataSnapError : public std::runtime_error
{
public:
    explicit DataSnapError(const QString &what) : std::runtime_error(what.toStdString()) {}
};
