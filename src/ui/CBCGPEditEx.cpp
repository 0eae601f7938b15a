#include "ui/CBCGPEditEx.h"

CBCGPEditEx::CBCGPEditEx(QWidget* parent) : QLineEdit(parent) {}

CBCGPEditEx::~CBCGPEditEx() = default;
