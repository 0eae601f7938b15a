#include "ui/CBCGPEditEx.h"

namespace orv {

CBCGPEditEx::CBCGPEditEx(QWidget* parent) : QLineEdit(parent) {}

CBCGPEditEx::~CBCGPEditEx() = default;

}  // namespace orv
