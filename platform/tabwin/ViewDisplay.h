#pragma once

class QWidget;

// Marks `view` and every widget below it for repainting (a false flag changes nothing: Qt
// cannot withdraw a pending paint).
void vq_recursivelySetNeedsDisplay(QWidget* view, bool flag);
