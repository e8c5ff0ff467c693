/*
 * A preview dialog for a filter import, shown before anything is applied. SetImport stores the
 * import, the text it was read from and the read options, and clears both check boxes' old state.
 * FormShow then fills the channel label, the per-band table and the preamp, difference and note
 * lines. Ticking the processor-values box reads the same text again with that one option flipped.
 * The result replaces the stored import only if the text is accepted. OK hides the dialog, hands
 * the import and the reset choice to the host, and closes with Accepted; Cancel or Escape closes
 * with Rejected.
 */
#include "FPeqImport.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "LChannelName.h"
#include "LConvert.h"
#include "LDialogHost.h"

// Starts as nullptr; nothing here assigns it.
TfmPeqImport* fmPeqImport = nullptr;

namespace {

// The channel as the pages name it.
QString ChannelSuffixQ(int channel) {
    return QString::fromStdString(ostrel::ChannelSuffix(channel));
}

}  // namespace

TfmPeqImport::TfmPeqImport(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmPeqImport"));
    setMinimumSize(920, 420);
    auto* group = MakeGroupBox("GroupBox1", this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    auto* v = new QVBoxLayout(group);
    lbChannel = new QLabel(group);
    lbChannel->setObjectName("lbChannel");
    v->addWidget(lbChannel);
    // Starts with no rows and four columns (band, the file's filter, the device type, the device
    // values); FillRows sets the row count.
    tbBands = new QTableWidget(0, 4, group);
    tbBands->setObjectName("tbBands");
    tbBands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbBands->setSelectionMode(QAbstractItemView::NoSelection);
    tbBands->verticalHeader()->hide();
    tbBands->horizontalHeader()->setStretchLastSection(true);
    // A fixed-width font keeps the numeric values of different rows aligned under each other.
    tbBands->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(tbBands, 1);
    lbPreamp = new QLabel(group);
    lbPreamp->setObjectName("lbPreamp");
    v->addWidget(lbPreamp);
    lbDifference = new QLabel(group);
    lbDifference->setObjectName("lbDifference");
    v->addWidget(lbDifference);
    lbNotes = new QLabel(group);
    lbNotes->setObjectName("lbNotes");
    v->addWidget(lbNotes);
    cbProcessorValues = new QCheckBox(group);
    cbProcessorValues->setObjectName("cbProcessorValues");
    v->addWidget(cbProcessorValues);
    cbResetRest = new QCheckBox(group);
    cbResetRest->setObjectName("cbResetRest");
    v->addWidget(cbResetRest);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btnOK = MakeButton("btnOK", group);
    btnCancel = MakeButton("btnCancel", group);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    row->addStretch(1);
    v->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &TfmPeqImport::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmPeqImport::btnCancelClick);
    connect(cbProcessorValues, &QCheckBox::clicked, this, &TfmPeqImport::cbProcessorValuesClick);
}

void TfmPeqImport::SetImport(const ostrel::PeqImport& import, const std::string& text,
                             const ostrel::PeqImportOptions& options) {
    import_ = import;
    text_ = text;
    options_ = options;
    // A new import never inherits the reset tick of the previous one.
    cbResetRest->setChecked(false);
    // The box mirrors how the import was read, so a click asks for the opposite reading.
    cbProcessorValues->setChecked(import.processorValues);
}

void TfmPeqImport::cbProcessorValuesClick() {
    // The change is made on a copy: options_ moves only once the new reading is accepted.
    ostrel::PeqImportOptions options = options_;
    options.processorValues = cbProcessorValues->isChecked();
    const ostrel::PeqImportResult again = ostrel::ImportPeqText(text_, import_.channel, options);
    if (!again.import) {
        // Read so, the file is refused (a value beyond the processor's range):
        // the choice stays as it was, and the reason shows where the notes do.
        cbProcessorValues->setChecked(!cbProcessorValues->isChecked());
        const std::string why = ostrel::FillPeqReason(
            LangText("SID_EQ_WHY_" + again.reason.key).toStdString(), again.reason.values);
        lbNotes->setText(again.line > 0 ? QString::fromStdString(ostrel::FillPeqReason(
                                              LangText("SID_EQ_WHY_LINE").toStdString(),
                                              {std::to_string(again.line), why}))
                                        : QString::fromStdString(why));
        return;
    }
    // Only on success: the accepted options and import replace the stored ones and both views are
    // redrawn.
    options_ = options;
    import_ = *again.import;
    FillRows();
    FillFigures();
}

void TfmPeqImport::FormShow() {
    setWindowTitle(LangText("SID_EQ_IMPORT_TITLE"));
    lbChannel->setText(ChannelSuffixQ(import_.channel));
    tbBands->setHorizontalHeaderLabels(
        {LangText("SID_EQ_IMPORT_BAND"), LangText("SID_EQ_IMPORT_FILE"),
         LangText("SID_EQ_IMPORT_DEVICE"), LangText("SID_EQ_IMPORT_VALUES")});
    FillRows();
    FillFigures();
    cbProcessorValues->setText(LangText("SID_EQ_IMPORT_AS_WRITTEN"));
    // Reading again needs the source text, and SetImport's default text is empty, so with no text
    // the choice is disabled.
    cbProcessorValues->setEnabled(!text_.empty());
    cbResetRest->setText(LangText("SID_EQ_IMPORT_RESET"));
    // Resetting the other bands only means something when the import covers fewer bands than the
    // channel has, e.g. 5 of 10.
    cbResetRest->setEnabled(static_cast<int>(import_.bands.size()) <
                            unit::BandCount(import_.channel));
    btnOK->setText(LangText("SID_EQ_IMPORT_OK"));
    btnCancel->setText(LangText("SID_EQ_IMPORT_CANCEL"));
    FitTitle();
}

void TfmPeqImport::FillFigures() {
    // With no preamp value in the import, its line is hidden rather than left blank.
    lbPreamp->setVisible(import_.preampDb.has_value());
    if (import_.preampDb)
        lbPreamp->setText(LangText("SID_EQ_IMPORT_PREAMP") + " " +
                          QString::fromStdString(ostrel::FormatC("%+.1f dB", *import_.preampDb)));
    lbDifference->setText(
        LangText("SID_EQ_IMPORT_DIFF") + " " +
        QString::fromStdString(ostrel::FormatC("%.2f dB (%.0f Hz)", import_.largestDifferenceDb,
                                               import_.largestDifferenceAtHz)));
    QString notes;
    if (!import_.section.empty())
        notes += LangText("SID_EQ_IMPORT_SECTION") + " " + QString::fromStdString(import_.section);
    for (const ostrel::PeqReason& note : import_.notes)
        notes += (notes.isEmpty() ? "" : "\n") +
                 QString::fromStdString(ostrel::PeqNoteText(
                     note, [](const std::string& key) { return LangText(key).toStdString(); }));
    lbNotes->setText(notes);
    // Hidden when there is neither a section nor a note.
    lbNotes->setVisible(!notes.isEmpty());
}

void TfmPeqImport::FillRows() {
    // Setting the count drops rows left from an earlier fill; setItem then replaces each cell, and
    // the table owns the new items.
    tbBands->setRowCount(static_cast<int>(import_.bands.size()));
    int r = 0;
    for (const ostrel::ImportedBand& b : import_.bands) {
        // The processor's type in a column of its own: the values line up
        // whatever the language's type names.
        const QString cells[] = {
            QString::number(b.band + 1), QString::fromStdString(ostrel::FileFilterText(b.file)),
            LangText("SID_EQ_TYPE" + std::to_string(b.device.type)),
            QString::fromStdString(ostrel::PeqBandValuesText(b.device)) +
                (b.bypass ? "  " + LangText("SID_EQ_IMPORT_BYPASSED") : QString())};
        for (int col = 0; col < 4; ++col)
            tbBands->setItem(r, col, new QTableWidgetItem(cells[col]));
        ++r;
    }
    // Column widths are fitted after all rows are in, with the last column stretched to the
    // table's edge.
    tbBands->resizeColumnsToContents();
}

void TfmPeqImport::btnOKClick() {
    // The dialog is hidden before the host applies the import; with no host, it only closes with
    // Accepted.
    hide();
    if (ostrel::dialogHost != nullptr)
        ostrel::dialogHost->ApplyPeqImport(import_, cbResetRest->isChecked());
    done(Accepted);
}

void TfmPeqImport::btnCancelClick() {
    // Escape also arrives here through reject(), so every way out other than OK applies nothing.
    done(Rejected);
}
