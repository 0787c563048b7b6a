// Named recursive mutex over POSIX threads.
#pragma once
#include <pthread.h>

// Holds its pthread mutex by value and cannot be copied, since POSIX leaves a copied mutex
// undefined.
class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Init(const char* name);
    bool Lock();
    void Unlock();

private:
    void* m_unused;
    pthread_mutex_t m_mutex;
};
