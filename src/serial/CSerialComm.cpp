#include "serial/CSerialComm.h"

// Placeholder until the engine lands.
CSerialComm::CSerialComm() = default;
CSerialComm::~CSerialComm() = default;
bool CSerialComm::Open(const CommParams&, ISerialOwner*) { return false; }
void CSerialComm::Close() {}
bool CSerialComm::IsOpen() { return false; }
void CSerialComm::StartWorker() {}
bool CSerialComm::QueueWrite(std::string) { return false; }
