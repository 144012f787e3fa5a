import { MantineProvider, Text } from '@mantine/core';
import { BrowserRouter } from 'react-router-dom';

export function App() {
  return (
    <MantineProvider defaultColorScheme="auto">
      <BrowserRouter>
        <Text p="md">Tarnvell</Text>
      </BrowserRouter>
    </MantineProvider>
  );
}

export default App;
