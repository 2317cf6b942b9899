#include "core/latest_answer.h"

// Shared with the tickets, so that a ticket outliving its LatestAnswer (a coroutine resumed
// while the owner's members are being destroyed) still reads valid memory.
struct LatestAnswer::Ticket::State {
    quint64 latest = 0;
    bool closed = false;
};

LatestAnswer::Ticket::Ticket(QObject *owner, std::shared_ptr<const State> state, quint64 number)
    : m_owner(owner)
    , m_state(std::move(state))
    , m_number(number)
{
}

bool LatestAnswer::Ticket::current() const
{
    return m_owner && m_state && !m_state->closed && m_state->latest == m_number;
}

LatestAnswer::LatestAnswer(QObject *owner)
    : m_owner(owner)
    , m_state(std::make_shared<Ticket::State>())
{
}

LatestAnswer::~LatestAnswer()
{
    m_state->closed = true;
}

LatestAnswer::Ticket LatestAnswer::take()
{
    return Ticket(m_owner, m_state, ++m_state->latest);
}

void LatestAnswer::cancel()
{
    ++m_state->latest;
}
