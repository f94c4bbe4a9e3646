/*
 * Builds the two per-device job kinds and runs their job function on each job's own thread inside
 * a common frame. The constructors copy the target and credentials into const fields, set the base
 * tLinkContext's prompt and cancel seams, log the start, and start the thread last. The request
 * helpers build header sets from those fields, and Exchange routes through CreateLink or
 * CreateLinkAPI, which write m_Reply and the link result into the job.
 */
#include "maintenance/kest_jobs.h"

#include "maintenance/http_exchange.h"
#include "maintenance/http_request.h"
#include "protocol/diag_log.h"

namespace scanvale {

namespace {

// The construction line names the device and the user; the password stays out of the log.
void LogStart(const tJobTarget& target, const char* where) {
  // An empty password prints as empty and any other as "***", so the log shows only whether one
  // was given.
  DiagLog::Printf("IP:%s, Username:%s, PW:%s, In %s\r\n", target.ip.c_str(), target.user.c_str(),
                  target.password.empty() ? "" : "***", where);
}

template <class Job, class Function>
void RunFramed(Job& job, const Function& function) {
  // m_IdPw is built before the function runs, so job functions may read it.
  job.m_IdPw = job.m_User + ":" + job.m_Password;
  function(job);
  // After the function returns, the result is capped at kJobResultLimit characters and the raw
  // reply is dropped. The coordinator's outcome therefore never carries the reply.
  if (job.m_Result.size() > kJobResultLimit) job.m_Result.resize(kJobResultLimit);
  job.m_Reply.clear();
}

}  // namespace

CKestThread_this::CKestThread_this(const tJobTarget& target, JobKind kind, Function function,
                                   PromptSeam prompts, const CancelSignal* cancel)
    : m_Row(target.row),
      m_IP(target.ip),
      m_Port(target.port),
      m_MAC(target.mac),
      m_User(target.user),
      m_Password(target.password),
      m_Kind(kind) {
  // These belong to the base tLinkContext, so they are set in the body and not in the initializer
  // list.
  m_Prompts = prompts;
  m_Cancel = cancel;
  LogStart(target, "CKestThread_this");
  // The thread starts last, after every field is set, and captures this. That is why the job
  // cannot be copied.
  m_hThread.Start([this, function = std::move(function)] { RunFramed(*this, function); });
}

std::string CKestThread_this::BasicAuth() const { return MakeBasicAuth(m_User, m_Password); }

std::string CKestThread_this::RequestA(std::string_view requestLine) const {
  return MakeRequestSetA(requestLine, m_IP, BasicAuth());
}

std::string CKestThread_this::RequestC(std::string_view requestLine,
                                       std::string_view authorizationLine) const {
  return MakeRequestSetC(requestLine, m_IP, authorizationLine);
}

std::int32_t CKestThread_this::Exchange(std::string_view request) {
  // No extra body is passed here.
  return CreateLink(*this, m_IP, m_Port, request);
}

CKestThread_api::CKestThread_api(const tJobTarget& target, std::string command,
                                 Function function, PromptSeam prompts,
                                 const CancelSignal* cancel)
    : m_Row(target.row),
      m_IP(target.ip),
      m_Port(target.port),
      m_User(target.user),
      m_Password(target.password) {
  m_Command = std::move(command);
  m_Prompts = prompts;
  m_Cancel = cancel;
  LogStart(target, "CKestThread_this");
  m_hThread.Start([this, function = std::move(function)] { RunFramed(*this, function); });
}

std::string CKestThread_api::BasicAuth() const { return MakeBasicAuth(m_User, m_Password); }

std::string CKestThread_api::RequestB(std::string_view requestLine) const {
  return MakeRequestSetB(requestLine, m_IP, BasicAuth());
}

std::int32_t CKestThread_api::Exchange(std::string_view request) {
  return CreateLinkAPI(*this, m_IP, m_Port, request);
}

}  // namespace scanvale
