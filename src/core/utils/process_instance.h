#pragma once

// The one process-wide object of a kind, which a test may replace with its own. While none is set, get() gives the
// standard object: made by the first such call and kept to the end of the process, after the event loop is gone,
// so that it is there again whenever a replacement is taken away.
template <class T> class ProcessInstance {
public:
    template <class Make> static T& get(Make make) {
        if (!_current) {
            if (!_standard)
                _standard = make();
            _current = _standard;
        }
        return *_current;
    }

    static void set(T* instance) { _current = instance; }

private:
    static inline T* _standard = nullptr;
    static inline T* _current = nullptr;
};
