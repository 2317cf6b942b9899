#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

/// "Latest answer wins": an owner takes a ticket when a request starts and checks it after each
/// `co_await`. The answer counts only while no newer ticket was taken, nothing cancelled it and
/// the owner still lives; otherwise the coroutine drops it without touching the owner.
class LatestAnswer
{
public:
    /// One request's right to apply its answer.
    class Ticket
    {
    public:
        /// Still the latest request of a living owner.
        [[nodiscard]] bool current() const;
        explicit operator bool() const { return current(); }

    private:
        friend class LatestAnswer;
        struct State;
        Ticket(QObject *owner, std::shared_ptr<const State> state, quint64 number);

        QPointer<QObject> m_owner;
        std::shared_ptr<const State> m_state;
        quint64 m_number = 0;
    };

    /// Tickets of `owner`'s requests; they lapse when the owner is destroyed.
    explicit LatestAnswer(QObject *owner);
    ~LatestAnswer();
    LatestAnswer(const LatestAnswer &) = delete;
    LatestAnswer &operator=(const LatestAnswer &) = delete;

    /// Starts a request: every ticket taken before lapses.
    [[nodiscard]] Ticket take();
    /// Lets every ticket taken so far lapse, without starting a request.
    void cancel();

private:
    QObject *m_owner;
    std::shared_ptr<Ticket::State> m_state;
};
