// The printing module's entry points: a run as one PDF job on a CUPS queue,
// and the job's first steps taken beforehand.
#include "platform/printer/cups_queue.h"
#include "platform/printer/pdf_pages.h"
#include "platform/printer/print_module.h"

extern "C" __attribute__((visibility("default"))) void tov_print_job(
    const platform::PrintJob* job, std::optional<platform::JobFailure>* failure) {
  *failure = platform::print_pdf_job(
      *job->queue, *job->title,
      [job](platform::PaperSize paper) { return platform::pdf_document(*job->pages, paper); },
      job->limit, job->prepared, job->delivered);
}

extern "C" __attribute__((visibility("default"))) void tov_prepare_job(
    const platform::PrintJob* job) {
  platform::prepare_pdf_job(*job->queue, job->limit);
}
