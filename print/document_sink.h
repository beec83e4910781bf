#pragma once

class QIODevice;

namespace print {

// Where the PDF of a finished document goes: a file, or a printer queue.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // A device, open for writing, that receives the PDF of a new document. Throws PrintError.
    virtual QIODevice& beginDocument() = 0;

    // The PDF on the device is complete: delivers it. Throws PrintError when it cannot.
    virtual void endDocument() = 0;
};

} // namespace print
