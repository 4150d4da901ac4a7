// Source positions through the debug information: a ca65 program and a C program built with the
// cc65 kit, their frames and listing placed on their source lines, stepped by lines (and by
// instructions when asked), breakpoints resolved to the lines that have code, the sources loaded,
// the exit status of an STP; and SIGINT and SIGTERM ending the session cleanly.
'use strict';
const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { firmware, programs, readLabels, reference, freshFolder, freshSessions, lineOf, withEvent, outputContaining,
    pc, launchStopped, RawAdapter } = require('./support.js');

const kitProblem = process.env.CORVEL_KIT_PROBLEM || '';
// The ca65 program is assembled from its source here; the C program is compiled beside its copy.
const assemblerSource = path.resolve(__dirname, '../programs/session.s');
const cSource = path.join(programs, 'tally.c');

async function step(client, request, args = {}) {
    const { event } = await withEvent(client, 'stopped', () => request.call(client, { threadId: 1, ...args }));
    assert.equal(event.body.reason, 'step');
    return pc(client);
}

describe('source lines', () => {
    let client;
    let folder;
    freshSessions((c, f) => { client = c; folder = f; });

    test('a ca65 program: frames and listing on its lines, steps by lines or instructions', async () => {
        const labels = readLabels(path.join(programs, 'session.lbl'));
        await launchStopped(client, { program: path.join(programs, 'session.prg'), start: 'start', firmware, folder });
        let frame = await pc(client);
        assert.deepEqual(frame.source, { name: 'session.s', path: assemblerSource });
        assert.equal(frame.line, lineOf(assemblerSource, 'ldx #$FF'));

        const listing = await client.disassembleRequest({
            memoryReference: reference(labels.start), instructionCount: 4, resolveSymbols: true });
        assert.deepEqual(listing.body.instructions.map(i => [i.instruction, i.location.path, i.line]), [
            ['LDX #$FF', assemblerSource, lineOf(assemblerSource, 'ldx #$FF')],
            ['TXS', assemblerSource, lineOf(assemblerSource, 'txs')],
            ['STZ $10', assemblerSource, lineOf(assemblerSource, 'stz counter')],
            ['JSR greet', assemblerSource, lineOf(assemblerSource, 'jsr greet')],
        ]);

        for (const text of ['txs', 'stz counter', 'jsr greet'])
            assert.equal((await step(client, client.stepInRequest)).line, lineOf(assemblerSource, text));
        // One instruction when asked: into greet, which the next line step walks.
        frame = await step(client, client.stepInRequest, { granularity: 'instruction' });
        assert.equal(frame.name, 'greet');
        assert.equal(frame.line, lineOf(assemblerSource, 'ldy #0'));
        frame = await step(client, client.nextRequest);
        assert.equal(frame.line, lineOf(assemblerSource, 'lda shown,y'));
        // The engine followed the call into greet: the stack names the caller at its line.
        let trace = (await client.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.deepEqual(trace.slice(1).map(f => [f.name, f.line]), [['start+$05', lineOf(assemblerSource, 'jsr greet')]]);
        // Out of greet, its output printed: after the call.
        frame = await step(client, client.stepOutRequest);
        assert.equal(frame.line, lineOf(assemblerSource, 'jsr count'));
        // Over a JSR by instructions: the call runs whole.
        frame = await step(client, client.nextRequest, { granularity: 'instruction' });
        assert.equal(frame.line, lineOf(assemblerSource, 'lda KBD_DATA'));
        trace = (await client.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.equal(trace.length, 1);
        await assert.rejects(client.stepInRequest({ threadId: 1, granularity: 'word' }), /'granularity' must be/);

        const loaded = (await client.customRequest('loadedSources', {})).body.sources;
        assert.ok(loaded.some(source => source.path === assemblerSource), JSON.stringify(loaded));
    });

    test('breakpoints are placed on the lines that have code', async () => {
        const labels = readLabels(path.join(programs, 'session.lbl'));
        await launchStopped(client, { program: path.join(programs, 'session.prg'), start: 'start', firmware, folder });
        const label = lineOf(assemblerSource, 'start:');
        const counted = lineOf(assemblerSource, 'inc counter');
        const set = await client.setBreakpointsRequest({
            source: { path: assemblerSource }, breakpoints: [{ line: label }, { line: counted }, { line: 999 }] });
        const [moved, kept, past] = set.body.breakpoints;
        // A label's line has no code: the breakpoint moves to the next line that has.
        assert.equal(moved.line, label + 1);
        assert.equal(moved.instructionReference, reference(labels.start));
        assert.equal(kept.line, counted);
        assert.equal(kept.instructionReference, reference(labels.count));
        assert.equal(past.verified, false);
        assert.match(past.message, /no line of .*session\.s from here on has code/);
        const elsewhere = await client.setBreakpointsRequest({ source: { path: '/nowhere/other.s' }, breakpoints: [{ line: 3 }] });
        assert.equal(elsewhere.body.breakpoints[0].verified, false);
        assert.match(elsewhere.body.breakpoints[0].message, /no debug information places code from other\.s/);
    });

    test('a C program built with the kit: stepped by its lines, its status at its exit', async t => {
        if (kitProblem) return t.skip(kitProblem);
        const labels = readLabels(path.join(programs, 'tally.lbl'));
        await launchStopped(client, { program: path.join(programs, 'tally.prg'), start: '0200', firmware, folder });
        // Through the start-up's lines (and the calls without any) into main.
        let frame = await pc(client);
        assert.equal(frame.source.name, 'crt0.s');
        for (let steps = 0; frame.source?.name !== 'tally.c' && steps < 40; ++steps)
            frame = await step(client, client.stepInRequest);
        assert.equal(frame.source.path, cSource);
        assert.equal(frame.line, lineOf(cSource, 'for (k = 1'));
        frame = await step(client, client.stepInRequest);
        assert.equal(frame.line, lineOf(cSource, 'add(k);'));
        assert.equal(frame.name, '_main', 'the function, not the compiler\'s label of the loop');
        frame = await step(client, client.stepInRequest);
        assert.equal(frame.name, '_add');
        assert.equal((await step(client, client.nextRequest)).line, lineOf(cSource, 'total += amount;'));
        await step(client, client.nextRequest);
        const total = await client.customRequest('readMemory', { memoryReference: reference(labels._total), count: 1 });
        assert.deepEqual([...Buffer.from(total.body.data, 'base64')], [1]);
        // Over the call: back on the loop's line, then on the call's line again, stepped over.
        assert.equal((await step(client, client.nextRequest)).line, lineOf(cSource, 'for (k = 1'));
        assert.equal((await step(client, client.nextRequest)).line, lineOf(cSource, 'add(k);'));
        assert.equal((await step(client, client.nextRequest)).line, lineOf(cSource, 'for (k = 1'));

        // The program ends with return total - 8: STP with 7 in A.
        const printed = outputContaining(client, 'total 15\r\n');
        const exited = client.waitForEvent('exited');
        const terminated = client.waitForEvent('terminated');
        await client.continueRequest({ threadId: 1 });
        await printed;
        assert.equal((await exited).body.exitCode, 7);
        await terminated;
        await assert.rejects(client.stackTraceRequest({ threadId: 1 }), /the machine has not started/);
    });

    test('a line of a file that cannot be opened is left out, for the listing to show', async t => {
        if (kitProblem) return t.skip(kitProblem);
        const labels = readLabels(path.join(programs, 'tally.lbl'));
        for (const file of ['tally.prg', 'tally.dbg']) fs.copyFileSync(path.join(programs, file), path.join(folder, file));
        await launchStopped(client, { program: path.join(folder, 'tally.prg'), start: '0200', firmware, folder });
        const listing = await client.disassembleRequest({ memoryReference: reference(labels._main), instructionCount: 2 });
        assert.deepEqual(listing.body.instructions.map(i => [i.location, i.line]), [[undefined, undefined], [undefined, undefined]]);
        // The start-up's source is where the kit was built.
        assert.equal((await pc(client)).source.name, 'crt0.s');
    });
});

for (const signal of ['SIGTERM', 'SIGINT']) {
    test(`${signal} ends the session as Quit does: its output sent, the client told, status 0`, async () => {
        const folder = freshFolder();
        const adapter = new RawAdapter();
        adapter.request(1, 'initialize', { adapterID: 'raw' });
        adapter.request(2, 'launch', { program: path.join(programs, 'session.prg'), start: 'start', firmware, folder });
        adapter.request(3, 'configurationDone', {});
        await adapter.next(m => m.type === 'event' && m.event === 'output' && /DAP READY/.test(m.body.output));
        adapter.child.kill(signal);
        await adapter.next(m => m.type === 'event' && m.event === 'terminated');
        assert.deepEqual(await adapter.exited, { code: 0, signal: null });
        fs.rmSync(folder, { recursive: true, force: true });
    });
}
