/*
 * Makes an empty form layout without a parent; the caller owns it until it adds it to a layout or
 * a widget.
 */
#include "dialogs/DialogForm.h"

#include <QFormLayout>

namespace orvanto {

QFormLayout* makeDialogForm()
{
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    return form;
}

} // namespace orvanto
